// The runtime's header next to the host's: both sets of functions stay usable, and WCHAR
// arguments and u"" literals pick the runtime's overloads.
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <gtest/gtest.h>

#include "wcrt.h"

namespace {

// The declared forms, as the program calls them.
[[maybe_unused]] int (*const kSwprintf)(WCHAR*, size_t, const WCHAR*, ...) = swprintf;
[[maybe_unused]] int (*const kVswprintf)(WCHAR*, size_t, const WCHAR*, va_list) = vswprintf;
[[maybe_unused]] WCHAR* (*const kWcstok)(WCHAR*, const WCHAR*) = wcstok;
[[maybe_unused]] FILE* (*const kWfopen)(const WCHAR*, const WCHAR*) = _wfopen;
[[maybe_unused]] WCHAR* (*const kFgetws)(WCHAR*, int, FILE*) = fgetws;
[[maybe_unused]] int (*const kFputws)(const WCHAR*, FILE*) = fputws;

TEST(CrtHeader, WideAndHostOverloadsLiveSideBySide) {
    WCHAR ours[16];
    EXPECT_EQ(swprintf(ours, 16, u"%s-%d", u"ab", 7), 4);
    EXPECT_EQ(wcslen(ours), 4u);
    EXPECT_EQ(wcscmp(ours, u"ab-7"), 0);

    wchar_t host[16];
    EXPECT_EQ(std::swprintf(host, 16, L"%ls-%d", L"ab", 7), 4);
    EXPECT_EQ(wcslen(host), 4u);
    EXPECT_EQ(wcscmp(host, L"ab-7"), 0);
    EXPECT_EQ(std::strlen("abc"), 3u);
}

} // namespace
