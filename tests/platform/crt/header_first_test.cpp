// The runtime's header before the host's, in a unit built with the C library's
// fortified inline versions of its wide functions.
#include "wcrt.h"

#include <cstdio>
#include <cwchar>

#include <gtest/gtest.h>

namespace {

TEST(CrtHeader, ComesFirstUnderFortify) {
    WCHAR ours[8];
    EXPECT_EQ(swprintf(ours, 8, u"%d", 12345), 5);
    EXPECT_EQ(wcscmp(ours, u"12345"), 0);
    wchar_t host[8];
    EXPECT_EQ(swprintf(host, 8, L"%d", 12345), 5);
    EXPECT_EQ(wcscmp(host, L"12345"), 0);
    WCHAR text[] = u"a;b";
    EXPECT_EQ(wcscmp(wcstok(text, u";"), u"a"), 0);
    wchar_t hostText[] = L"a;b";
    wchar_t* state = nullptr;
    EXPECT_EQ(wcscmp(wcstok(hostText, L";", &state), L"a"), 0);
}

} // namespace
