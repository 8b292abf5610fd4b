// swprintf / vswprintf: each conversion, its flags and sizes, and the cut at the count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <functional>
#include <limits>
#include <string>

#include "wcrt.h"

namespace {

// `call` keeps the source text of the arguments for failure messages. The call itself sits in a
// lambda, so cases with different numbers and types of arguments fit in one table.
struct FormatCase {
    const char* call;
    std::u16string expected;
    std::function<int(WCHAR*, size_t)> format;
};

// clang-format off
#define CASE(expected, ...) \
    FormatCase{#__VA_ARGS__, expected, \
               [](WCHAR* b, size_t n) { return swprintf(b, n, __VA_ARGS__); }}
// clang-format on

std::string Narrow(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        // A unit from 0x80 up is written as an escape with its decimal code, so é ends in 233 and
        // a surrogate pair gives two escapes.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += "\\u" + std::to_string(c);
        }
    }
    return out;
}

// Some results follow from C's less known rules. A negative `*` width means left alignment, so -5
// pads 42 on the right, and a negative precision counts as none given. %hhu keeps the low eight
// bits, so 0x1FF prints 255, and a precision of 0 prints the value 0 as no digits.
const FormatCase kConversions[] = {
    CASE(u"plain text", u"plain text"),
    CASE(u"100%", u"100%%"),
    CASE(u"42 -7 0", u"%d %d %d", 42, -7, 0),
    CASE(u"-2147483648 2147483647", u"%i %i", std::numeric_limits<int>::min(), 2147483647),
    CASE(u"4294967295 0", u"%u %u", 0xFFFFFFFFu, 0u),
    CASE(u"ff FF 0 deadbeef", u"%x %X %x %x", 255, 255, 0, 0xDEADBEEFu),
    CASE(u"0xff 0XFF 0", u"%#x %#X %#x", 255, 255, 0),
    CASE(u"[   42][42   ][00042][-0042]", u"[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42),
    CASE(u"[+42][ 42][-42][+0]", u"[%+d][% d][% d][%+d]", 42, 42, -42, 0),
    CASE(u"[  007][007  ][][   ]", u"[%5.3d][%-5.3d][%.0d][%3.0d]", 7, 7, 0, 0),
    CASE(u"[   0x1f][0x00001f]", u"[%#7x][%#08x]", 31, 31),
    CASE(u"[   42][42   ][00042]", u"[%*d][%-*d][%.*d]", 5, 42, 5, 42, 5, 42),
    CASE(u"[42   ][42]", u"[%*d][%.*d]", -5, 42, -1, 42),
    CASE(u"-1 4294967295", u"%ld %lu", static_cast<LONG>(-1), static_cast<DWORD>(0xFFFFFFFF)),
    CASE(u"-1 65535 -128 255", u"%hd %hu %hhd %hhu", 0xFFFF, 0xFFFF, 0x80, 0x1FF),
    CASE(u"-9000000000 18446744073709551615", u"%lld %llu", -9000000000LL, 18446744073709551615ULL),
    CASE(u"ffffffffff", u"%llx", 0xFFFFFFFFFFULL),
    CASE(u"[SMS][  SMS][SMS  ][SM]", u"[%s][%5s][%-5s][%.2s]", u"SMS", u"SMS", u"SMS", u"SMS"),
    CASE(u"[Grüße][日本]", u"[%ls][%s]", u"Grüße", u"日本"),
    CASE(u"[(null)]", u"[%s]", static_cast<const WCHAR*>(nullptr)),
    CASE(u"[narrow é]", u"[%hs]", "narrow \xC3\xA9"),
    CASE(u"[x][  y][z  ][é][A]", u"[%c][%3c][%-3c][%lc][%hc]", u'x', u'y', u'z', u'é', 'A'),
    CASE(u"[\U0001F600]", u"[%s]", u"\U0001F600"),
    CASE(u"3.141593 3.14 3 3.", u"%f %.2f %.0f %#.0f", 3.14159265, 3.14159265, 3.0, 3.0),
    CASE(u"0.99 0.10 1.00 2.50", u"%.2f %.2f %.2f %.2f", 0.99, 0.1, 0.999, 2.5),
    CASE(u"[  -1.50][-1.50  ][-001.50][+1.5][ 1.5]", u"[%7.2f][%-7.2f][%07.2f][%+.1f][% .1f]", -1.5,
         -1.5, -1.5, 1.5, 1.5),
    CASE(u"-0.000000 0.000000", u"%f %f", -0.0, 0.0),
    CASE(u"[  inf][-inf][nan]", u"[%05f][%f][%f]", HUGE_VAL, -HUGE_VAL,
         std::numeric_limits<double>::quiet_NaN()),
    CASE(u"1000000000000000019884624838656.00", u"%.2f", 1e30),
    CASE(u"990.00 KB", u"%.2f KB", 990.0),
    CASE(u"Sent: 4/5/2004 9:7:3", u"Sent: %d/%d/%d %d:%d:%d", 4, 5, 2004, 9, 7, 3),
    // Unknown conversions are copied and take no argument: the 7 still goes to %d.
    CASE(u"%k %n %q 7", u"%k %n %q %d", 7),
    CASE(u"ends with %", u"ends with %"),
    CASE(u"ends with %-5", u"ends with %-5"),
};

TEST(CrtFormat, EachConversion) {
    for (const FormatCase& c : kConversions) {
        WCHAR buf[128];
        int result = c.format(buf, 128);
        EXPECT_EQ(Narrow(buf), Narrow(c.expected)) << c.call;
        // The result counts UTF-16 units without the terminator, so the emoji case counts two for
        // its one character.
        EXPECT_EQ(result, static_cast<int>(c.expected.size())) << c.call;
    }
}

// Integer and fixed-point conversions agree with the host's C library over a sweep of
// values, flags, widths and precisions (what our format means is exactly what C means).
TEST(CrtFormat, NumbersAgreeWithHostLibrary) {
    const char* integerFormats[] = {"%d",    "%i",     "%u",   "%x",    "%X",
                                    "%#x",   "%+d",    "% d",  "%-8d",  "%08d",
                                    "%8.3d", "%-#10X", "%.0d", "%+.5i", "%012u"};
    const int integers[] = {0,         1, -1, 9, 10, 255, -256, 65535, 123456789, -2147483647 - 1,
                            2147483647};
    const char* fixedFormats[] = {"%f",      "%.0f",    "%.1f", "%.2f",  "%.10f", "%12.3f",
                                  "%-12.3f", "%012.3f", "%+f",  "% .3f", "%#.0f", "%.20f"};
    const double doubles[] = {0.0,       -0.0,  0.5,   1.5,      2.5,        -2.5,
                              0.125,     0.005, 1.005, 2.675,    123456.789, 1e-7,
                              9.9999999, 1e15,  1e300, -3.75e10, 5e-324};
    // The same ASCII format is widened for each library, unit by unit, and the returned lengths
    // are compared along with the texts. The longest result, 1e300 with %.20f, takes 301 + 1 + 20
    // = 322 units, within the 512 of each buffer.
    auto check = [](const char* format, auto value) {
        std::wstring wformat(format, format + std::strlen(format));
        std::u16string format16(format, format + std::strlen(format));
        wchar_t host[512];
        WCHAR ours[512];
        int hostResult = std::swprintf(host, 512, wformat.c_str(), value);
        int ourResult = swprintf(ours, 512, format16.c_str(), value);
        std::u16string expected(host, host + std::wcslen(host));
        EXPECT_EQ(Narrow(ours), Narrow(expected)) << format;
        EXPECT_EQ(ourResult, hostResult) << format;
    };
    for (const char* format : integerFormats) {
        for (int value : integers) {
            check(format, value);
        }
    }
    for (const char* format : fixedFormats) {
        for (double value : doubles) {
            check(format, value);
        }
    }
}

TEST(CrtFormat, LongPrecisionAndWidth) {
    WCHAR buf[1200];
    // "0." and 1100 digits make 1102 units.
    ASSERT_EQ(swprintf(buf, 1200, u"%.1100f", 0.5), 1102);
    EXPECT_EQ(std::u16string(buf, 4), u"0.50");
    EXPECT_EQ(std::u16string(buf).find_first_not_of(u'0', 2), 2u);
    // The padded number fills units 0 to 999 and the bar is unit 1000, so the text from 998 is one
    // space, the 5 and the bar.
    ASSERT_EQ(swprintf(buf, 1200, u"%1000d|", 5), 1001);
    EXPECT_EQ(std::u16string(buf).substr(998), u" 5|");
}

struct CutCase {
    size_t count;
    std::u16string expected;
    int result;
};

// "%s=%d" with "abc", 12345 gives "abc=12345" (9 units).
TEST(CrtFormat, CutAtTheCount) {
    // The count includes the terminator, so the text of 9 units needs 10. With 9 the last digit is
    // lost and the answer is -1, not the length stored or needed.
    const CutCase cases[] = {
        {1, u"", -1},         {2, u"a", -1},         {4, u"abc", -1},
        {9, u"abc=1234", -1}, {10, u"abc=12345", 9}, {11, u"abc=12345", 9},
    };
    for (const CutCase& c : cases) {
        WCHAR buf[16];
        std::fill(std::begin(buf), std::end(buf), u'#');
        int result = swprintf(buf, c.count, u"%s=%d", u"abc", 12345);
        EXPECT_EQ(Narrow(buf), Narrow(c.expected)) << "count " << c.count;
        EXPECT_EQ(result, c.result) << "count " << c.count;
        // The buffer was filled with '#', so a changed unit from index `count` on shows a write
        // beyond the limit.
        for (size_t i = c.count; i < 16; ++i) {
            EXPECT_EQ(buf[i], u'#') << "written past the count " << c.count << " at " << i;
        }
    }
}

TEST(CrtFormat, CountZeroWritesNothing) {
    WCHAR buf[2] = {u'#', u'#'};
    // There is no room even for a terminator, so the buffer must stay as it was.
    EXPECT_EQ(swprintf(buf, 0, u"x"), -1);
    EXPECT_EQ(buf[0], u'#');
}

TEST(CrtFormat, CutNeverSplitsASurrogatePair) {
    WCHAR buf[4];
    // A count of 4 leaves three units for text. After "ab" only the first half of the pair would
    // fit, so both halves are dropped; after "a" the pair fits exactly and the answer is 3.
    EXPECT_EQ(swprintf(buf, 4, u"ab\U0001F600"), -1);
    EXPECT_EQ(std::u16string(buf), u"ab");
    EXPECT_EQ(swprintf(buf, 4, u"a\U0001F600"), 3);
    EXPECT_EQ(std::u16string(buf), u"a\U0001F600");
}

// A huge width only counts: the cut text is stored and the call returns at once.
TEST(CrtFormat, HugeWidthIsCutNotAllocated) {
    WCHAR buf[8];
    // Seven units are stored of a billion wanted. Right-aligned, these are all padding and the
    // digit is never reached; left-aligned, the digit comes first and six spaces follow.
    EXPECT_EQ(swprintf(buf, 8, u"%1000000000d", 7), -1);
    EXPECT_EQ(std::u16string(buf), u"       ");
    EXPECT_EQ(swprintf(buf, 8, u"%-1000000000d", 7), -1);
    EXPECT_EQ(std::u16string(buf), u"7      ");
}

// A text longer than any inline buffer comes out whole.
TEST(CrtFormat, LongOutput) {
    std::u16string part(700, u'x');
    std::u16string expected = part + u"|" + part;
    std::u16string buf(2000, u'#');
    // The length is 700 + 1 + 700 = 1401 units.
    ASSERT_EQ(swprintf(buf.data(), buf.size(), u"%s|%s", part.c_str(), part.c_str()), 1401);
    EXPECT_EQ(std::u16string(buf.c_str()), expected);
}

// The About box appends to its own buffer: swprintf(buf, n, "%s...", buf, ...).
TEST(CrtFormat, DestinationAsArgument) {
    WCHAR buf[64] = u"Messages : ";
    // The old text has to be read before the output overwrites it. "Messages : " has 11 units and
    // the rest 10, which makes 21.
    ASSERT_EQ(swprintf(buf, 64, u"%s%.2f KB\n", buf, 990.0), 21);
    EXPECT_EQ(std::u16string(buf), u"Messages : 990.00 KB\n");
    WCHAR other[64] = u"tail";
    // If the output went straight to the destination, "12345-" would cover "tail" before either %s
    // had read it.
    ASSERT_EQ(swprintf(other, 64, u"%d-%s-%s", 12345, other, other), 15);
    EXPECT_EQ(std::u16string(other), u"12345-tail-tail");
}

// Turns its own variable arguments into the va_list that vswprintf takes. The result is held in a
// variable because va_end has to run after the call and before the return.
int FormatThroughVaList(WCHAR* buf, size_t count, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    int result = vswprintf(buf, count, format, args);
    va_end(args);
    return result;
}

TEST(CrtFormat, VswprintfTakesAVaList) {
    WCHAR buf[512];
    ASSERT_EQ(FormatThroughVaList(buf, 512, u"List name: \"%s\" is corrupted!!!", u"Work"), 33);
    EXPECT_EQ(std::u16string(buf), u"List name: \"Work\" is corrupted!!!");
    // Five units fit beside the terminator, so 123/480 is cut to 123/4.
    EXPECT_EQ(FormatThroughVaList(buf, 6, u"%d/%d", 123, 480), -1);
    EXPECT_EQ(std::u16string(buf), u"123/4");
}

} // namespace
