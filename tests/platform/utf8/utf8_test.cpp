// The host-side text conversions shared by the platform: lenient ones replace what has
// no valid form with U+FFFD, strict ones refuse it.
#include "handset/utf8.h"

#include <gtest/gtest.h>

namespace {

using handset::utf8::StrictUtf16FromUtf8;
using handset::utf8::StrictUtf8FromUtf16;
using handset::utf8::Utf16FromUtf8;
using handset::utf8::Utf8FromUtf16;

// Runs the conversions between UTF-8 and UTF-16 over valid and broken text. Each reading case goes
// through both readers: the lenient one must give the listed text, and the strict one must give
// the same text or no value at all. The writing test checks the opposite direction with a
// surrogate pair and with lone halves.
struct Utf8Case {
    const char* what;
    std::string bytes;
    std::u16string lenient;  // what the lenient reading gives
    bool strictAccepts;      // whether the strict reading gives the same
};

class Utf8Reading : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Reading, LenientReplacesAndStrictRefuses) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(Utf16FromUtf8(c.bytes), c.lenient) << c.what;
    std::optional<std::u16string> strict = StrictUtf16FromUtf8(c.bytes);
    EXPECT_EQ(strict.has_value(), c.strictAccepts) << c.what;
    if (strict) {
        EXPECT_EQ(*strict, c.lenient) << c.what;
    }
}

// The number of U+FFFD depends on where a sequence breaks. E2 82 is a proper beginning and becomes
// one; A0 may not follow ED, so each of those three bytes is replaced by itself. Some literals are
// split because a hex escape would swallow a following A or b as another digit.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Utf8Reading,
    testing::Values(
        Utf8Case{"ascii", "SMS", u"SMS", true},
        Utf8Case{"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                 u"\u00E9\u20AC\U0001F600", true},
        Utf8Case{"a real U+FFFD is valid text", "\xEF\xBF\xBD", u"\uFFFD", true},
        Utf8Case{"a sequence cut short", "\xE2\x82" "A", u"\uFFFD" "A", false},
        Utf8Case{"an overlong NUL", "\xC0\x80", u"\uFFFD\uFFFD", false},
        Utf8Case{"an overlong three-byte form", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD", false},
        Utf8Case{"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
        Utf8Case{"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        Utf8Case{"a stray continuation byte", "a\x80" "b", u"a\uFFFD" "b", false}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return "Case" + std::to_string(info.index); });

TEST(Utf8Writing, PairsBecomeOneCharacterAndLoneHalvesAreReplacedOrRefused) {
    // In UTF-16 this character is the pair D83D DE00, which has to become one sequence of four
    // bytes.
    EXPECT_EQ(Utf8FromUtf16(u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(StrictUtf8FromUtf16(u"\U0001F600"), std::optional<std::string>("\xF0\x9F\x98\x80"));

    // The high half is followed by a letter: only the half is replaced, and the b stays.
    const std::u16string lone = {u'a', 0xD83D, u'b'};
    EXPECT_EQ(Utf8FromUtf16(lone), "a\xEF\xBF\xBD" "b");
    EXPECT_FALSE(StrictUtf8FromUtf16(lone).has_value());

    // Here a low half comes without a high one before it, at the very end of the text.
    const std::u16string trailingLow = {u'x', 0xDE00};
    EXPECT_EQ(Utf8FromUtf16(trailingLow), "x\xEF\xBF\xBD");
    EXPECT_FALSE(StrictUtf8FromUtf16(trailingLow).has_value());
}

}  // namespace
