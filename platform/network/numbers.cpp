// Phone numbers as the network compares them.
#include "entries.h"
#include "handset/device_root.h"

namespace handset::network {

// At most this many digits: the longest international numbers have 15.
constexpr size_t kMaxDigits = 20;

std::string NormalizeNumber(std::string_view number) {
    std::string normalized;
    for (char c : number) {
        if (c != ' ' && c != '\t' && c != '-' && c != '(' && c != ')' && c != '[' && c != ']') {
            normalized += c;
        }
    }
    return normalized;
}

std::string NumberProblem(std::string_view text) {
    bool digit = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == ';' || c == ',') {
            return std::string("the number holds '") + c + "', which parts two numbers";
        } else if (c == '+' && text.find_first_not_of(" ") == i) {
            continue;
        } else if (std::string_view(" -()./*#pwPW").find(c) == std::string_view::npos) {
            return "the number holds a character that is not part of a phone number";
        }
    }
    return digit ? "" : "the number holds no digit";
}

bool IsValidNumber(std::string_view number) {
    if (!number.empty() && number.front() == '+') {
        number.remove_prefix(1);
    }
    if (number.empty() || number.size() > kMaxDigits) {
        return false;
    }
    for (char c : number) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::string OwnNumber() {
    return NormalizeNumber(device::Setting(kOwnNumberKey, kDefaultOwnNumber));
}

std::string OwnNumberOf(const std::filesystem::path& root) {
    return NormalizeNumber(device::SettingOf(root, kOwnNumberKey, kDefaultOwnNumber));
}

} // namespace handset::network
