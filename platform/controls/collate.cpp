#include "collate.h"

#include <cstring>

namespace handset::controls {

namespace {

char16_t FoldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') {
        return static_cast<char16_t>(c + 0x20);
    }
    // Latin-1 capitals (but not the multiplication sign) sit 0x20 below their small letters.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return static_cast<char16_t>(c + 0x20);
    }
    return c;
}

} // namespace

int CompareNames(std::u16string_view a, std::u16string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    // Names in one list often share a long beginning, which needs no folding: it is
    // passed over four characters at a time.
    size_t same = 0;
    while (same + 4 <= n && std::memcmp(a.data() + same, b.data() + same, 8) == 0) {
        same += 4;
    }
    while (same < n && a[same] == b[same]) {
        ++same;
    }
    for (size_t i = same; i < n; ++i) {
        char16_t x = FoldCase(a[i]);
        char16_t y = FoldCase(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

} // namespace handset::controls
