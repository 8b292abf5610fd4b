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
