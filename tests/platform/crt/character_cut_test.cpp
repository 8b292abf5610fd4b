// Cutting a text to a length between user-perceived characters.
#include <gtest/gtest.h>

#include <string>

#include "wcrt.h"

namespace {

struct CutCase {
    const char* what;
    std::u16string text;
    size_t most;
    size_t kept;
};

const CutCase kCuts[] = {
    {"short text is kept whole", u"abc", 5, 3},
    {"exact length is kept whole", u"abc", 3, 3},
    {"plain letters cut at the length", u"abcdef", 4, 4},
    {"pair across the cut is dropped whole", u"ab\U0001F600c", 3, 2},
    {"pair ending at the cut is kept", u"ab\U0001F600c", 4, 4},
    {"accent after the cut takes its letter with it",
     u"caf"
     u"e\u0301 noir",
     4, 3},
    {"letter with two accents stays whole", u"xa\u0308\u0301y", 3, 1},
    {"Devanagari conjunct stays whole", u"\u0915\u094D\u0937\u093F", 2, 0},
    {"family emoji stays whole", u"a\U0001F468\u200D\U0001F469\u200D\U0001F467", 6, 1},
    {"flag stays whole", u"a\U0001F1E9\U0001F1EA", 3, 1},
    {"two flags cut between them", u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 6, 4},
    {"skin tone stays with its hand", u"ok\U0001F44D\U0001F3FD", 4, 2},
    {"CR LF is never halved", u"ab\r\ncd", 3, 2},
    {"CR LF at the start is never halved", u"\r\nab", 1, 0},
    {"LF CR is two characters", u"ab\n\rcd", 3, 3},
    {"accented Latin letters cut at the length", u"\u00e9t\u00e9s", 3, 3},
    {"accent after an accented letter takes it with it", u"\u00e9\u0301x", 1, 0},
    {"copyright sign is a character of its own", u"a\u00a9b", 2, 2},
    {"nothing to keep", u"abc", 0, 0},
};

class CrtCharacterCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(CrtCharacterCut, KeepsWholeCharacters) {
    const CutCase& c = GetParam();
    EXPECT_EQ(CharacterCut(c.text.c_str(), c.most), c.kept);
    // A text given by its length, not terminated, cuts alike.
    std::u16string unterminated = c.text + u"\u0301";
    EXPECT_EQ(CharacterCut(unterminated.data(), c.text.size(), c.most), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CrtCharacterCut, ::testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::to_string(info.index); });

} // namespace
