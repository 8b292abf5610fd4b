// ReadVCards on arbitrary bytes. Besides not crashing: a file is read whole or not at
// all, a refusal names a line of the file, every text read is UTF-8 without control
// characters, every number is one number, and reading the same bytes again gives the
// same cards.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "handset/network.h"
#include "handset/utf8.h"
#include "vcard.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "vcard fuzzer: %s\n", what);
    std::abort();
}

bool CleanText(const std::string& text) {
    return std::none_of(text.begin(), text.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7F; }) &&
           handset::utf8::StrictUtf16FromUtf8(text).has_value();
}

bool Same(const std::vector<VCard>& a, const std::vector<VCard>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].formattedName != b[i].formattedName || a[i].firstName != b[i].firstName ||
            a[i].lastName != b[i].lastName || a[i].phones.size() != b[i].phones.size()) {
            return false;
        }
        for (size_t k = 0; k < a[i].phones.size(); ++k) {
            if (a[i].phones[k].number != b[i].phones[k].number ||
                a[i].phones[k].types != b[i].phones[k].types ||
                a[i].phones[k].preferred != b[i].phones[k].preferred) {
                return false;
            }
        }
    }
    return true;
}

// Physical lines as the reader counts them: CRLF, LF and CR each end one.
size_t LineCount(const std::string& text) {
    size_t lines = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++lines;
        }
    }
    return lines + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    std::vector<VCard> cards(1);
    std::string error;
    bool ok = ReadVCards(in, &cards, &error);
    if (cards.empty() || !cards[0].formattedName.empty() || !cards[0].phones.empty()) {
        Fail("the cards already there were changed");
    }
    if (!ok) {
        if (cards.size() != 1) {
            Fail("a refused file added cards");
        }
        unsigned long line = 0;
        if (std::sscanf(error.c_str(), "line %lu: ", &line) != 1 || line == 0 ||
            line > LineCount(bytes)) {
            Fail("a refusal names no line of the file");
        }
        return 0;
    }
    for (size_t i = 1; i < cards.size(); ++i) {
        const VCard& card = cards[i];
        if (!CleanText(card.formattedName) || !CleanText(card.firstName) ||
            !CleanText(card.lastName)) {
            Fail("a name is not clean UTF-8");
        }
        for (const VCardPhone& phone : card.phones) {
            if (phone.number.empty() || !CleanText(phone.number) ||
                !handset::network::NumberProblem(phone.number).empty()) {
                Fail("a number is empty, not clean UTF-8 or not one number");
            }
        }
    }
    std::istringstream again(bytes);
    std::vector<VCard> reread(1);
    if (!ReadVCards(again, &reread, &error) || !Same(cards, reread)) {
        Fail("the same bytes read differently");
    }
    return 0;
}
