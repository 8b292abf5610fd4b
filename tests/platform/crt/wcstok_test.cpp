// wcstok with the delimiter sets of the list file: name "|\n", first member ";\n",
// phones and later members ";|\n".
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "wcrt.h"

namespace {

// One call of wcstok: the delimiters it is given and the token it must return. The delimiters may
// change from call to call over the same text.
struct Step {
    const WCHAR* delimiters;
    std::optional<std::u16string> token; // absent: wcstok gives null
};

// The steps run in order on one copy of `line`, each continuing where the one before stopped, so a
// step cannot be moved or dropped without changing what the later ones should give.
struct TokenCase {
    const char* what;
    std::u16string line;
    std::vector<Step> steps;
};

// The sets differ in what may stay inside a token. kFirst has no bar, so in "Work||Ann;555\n" the
// first bar ends "Work" and the second stays in the next token, "|Ann". kRest has both separators,
// so "555||Bob" splits into "555" and "Bob".
const WCHAR* kName = u"|\n";
const WCHAR* kFirst = u";\n";
const WCHAR* kRest = u";|\n";

const TokenCase kCases[] = {
    {"one member",
     u"Work|Ann;555\n",
     {{kName, u"Work"}, {kFirst, u"Ann"}, {kRest, u"555"}, {kRest, std::nullopt}}},
    {"leading bars", u"||Work|Ann;555\n", {{kName, u"Work"}, {kFirst, u"Ann"}}},
    {"doubled separators",
     u"Work|Ann;;555||Bob;666\n",
     {{kName, u"Work"}, {kFirst, u"Ann"}, {kRest, u"555"}, {kRest, u"Bob"}, {kRest, u"666"}}},
    {"a second bar belongs to the first member's name",
     u"Work||Ann;555\n",
     {{kName, u"Work"}, {kFirst, u"|Ann"}, {kRest, u"555"}}},
    {"semicolon between members",
     u"Work|Ann;555;Bob;666\n",
     {{kName, u"Work"},
      {kFirst, u"Ann"},
      {kRest, u"555"},
      {kRest, u"Bob"},
      {kRest, u"666"},
      {kRest, std::nullopt}}},
    {"trailing delimiters",
     u"Work|Ann;555|;|\n\n",
     {{kName, u"Work"}, {kFirst, u"Ann"}, {kRest, u"555"}, {kRest, std::nullopt}}},
    {"name only", u"Work\n", {{kName, u"Work"}, {kFirst, std::nullopt}}},
    {"no newline",
     u"Work|Ann;555",
     {{kName, u"Work"}, {kFirst, u"Ann"}, {kRest, u"555"}, {kRest, std::nullopt}}},
    {"empty line", u"\n", {{kName, std::nullopt}}},
    {"only bars", u"|||\n", {{kName, std::nullopt}}},
    {"empty text", u"", {{kName, std::nullopt}}},
    {"member without phone",
     u"Work|Ann\n",
     {{kName, u"Work"}, {kFirst, u"Ann"}, {kRest, std::nullopt}}},
    {"empty member name",
     u"Work|;555\n",
     {{kName, u"Work"}, {kFirst, u"555"}, {kRest, std::nullopt}}},
    {"a bar ends the first member's name only at ;",
     u"Work|A|B;555\n",
     {{kName, u"Work"}, {kFirst, u"A|B"}, {kRest, u"555"}}},
    {"spaces are text",
     u" My list | Ann Lee ;+1 555\n",
     {{kName, u" My list "}, {kFirst, u" Ann Lee "}, {kRest, u"+1 555"}}},
    {"used up stays used up",
     u"a\n",
     {{kName, u"a"}, {kName, std::nullopt}, {kName, std::nullopt}}},
};

TEST(CrtWcstok, DelimiterSets) {
    for (const TokenCase& c : kCases) {
        // wcstok writes terminators into the text, so each case works on its own copy and the
        // table stays const.
        std::u16string line = c.line;
        WCHAR* start = line.data();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            // Only the first step passes the text; null makes wcstok continue from the position it
            // saved.
            WCHAR* token = wcstok(i == 0 ? start : nullptr, step.delimiters);
            if (!step.token) {
                EXPECT_EQ(token, nullptr) << c.what << ", step " << i;
                continue;
            }
            ASSERT_NE(token, nullptr) << c.what << ", step " << i;
            // A token is a pointer into the caller's buffer, so it has to lie within this line.
            EXPECT_TRUE(token >= start && token < start + line.size()) << c.what;
            EXPECT_EQ(std::u16string(token), *step.token) << c.what << ", step " << i;
        }
    }
}

// In "Work|Ann;555\n" the delimiters stand at indices 4, 8 and 12. Each call returns the start of
// its token and puts a zero over the delimiter that ended it, so the tokens begin at 0, 5 and 9.
TEST(CrtWcstok, EndingDelimiterIsOverwritten) {
    WCHAR line[] = u"Work|Ann;555\n";
    EXPECT_EQ(wcstok(line, kName), line);
    EXPECT_EQ(line[4], u'\0');
    EXPECT_EQ(wcstok(nullptr, kFirst), line + 5);
    EXPECT_EQ(line[8], u'\0');
    EXPECT_EQ(wcstok(nullptr, kRest), line + 9);
    EXPECT_EQ(line[12], u'\0');
}

TEST(CrtWcstok, NullWithoutATextGivesNull) {
    // A new thread has no saved position, whatever earlier tests left behind on the thread that
    // runs them.
    std::thread fresh([] { EXPECT_EQ(wcstok(nullptr, kName), nullptr); });
    fresh.join();
}

// The position is per thread: another thread's tokenizing does not disturb this one.
TEST(CrtWcstok, PositionIsPerThread) {
    WCHAR mine[] = u"a;b;c";
    ASSERT_EQ(std::u16string(wcstok(mine, u";")), u"a");

    std::vector<std::u16string> theirs;
    std::thread other([&] {
        WCHAR text[] = u"x;y";
        for (WCHAR* t = wcstok(text, u";"); t != nullptr; t = wcstok(nullptr, u";")) {
            theirs.emplace_back(t);
        }
    });
    // The other thread runs its text to the end between two calls here. With a shared position the
    // next call would find nothing left instead of "b".
    other.join();

    EXPECT_EQ(theirs, (std::vector<std::u16string>{u"x", u"y"}));
    WCHAR* next = wcstok(nullptr, u";");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(std::u16string(next), u"b");
    next = wcstok(nullptr, u";");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(std::u16string(next), u"c");
    EXPECT_EQ(wcstok(nullptr, u";"), nullptr);
}

} // namespace
