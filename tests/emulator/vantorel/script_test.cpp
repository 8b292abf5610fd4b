/*
 * Checks how single script lines are turned into commands, without a handset to run them.
 * ParseLine answers with a command, with an error, or with neither when the line is blank or a
 * comment. The tests of valid lines go through the Parse template, which expects one kind of
 * command and hands it back for its fields to be compared; the others call ParseLine directly.
 */
#include <gtest/gtest.h>

#include "script.h"

namespace {

using namespace vantorel;

// A line that fails is reported and gives a default T instead of reading an empty optional or the
// wrong alternative, so a loop over cases goes on to the next line. EXPECT is needed here because
// the ASSERT macros work only in functions that return void.
template <typename T> T Parse(const std::string& line) {
    ParsedLine parsed = ParseLine(line);
    EXPECT_EQ(parsed.error, "") << line;
    EXPECT_TRUE(parsed.command && std::holds_alternative<T>(*parsed.command)) << line;
    return parsed.command && std::holds_alternative<T>(*parsed.command)
               ? std::get<T>(*parsed.command)
               : T{};
}

TEST(EmulatorScript, KeysByNameWithOptionalCount) {
    struct Case {
        const char* line;
        UINT vk;
        int count;
    };
    // A missing count means 1, and 1000 is the largest accepted. Digit keys use their character as
    // the key code. Extra spaces are skipped, and a trailing carriage return is dropped, so
    // scripts with Windows line ends work.
    const Case cases[] = {
        {"key UP", VK_UP, 1},
        {"key DOWN 3", VK_DOWN, 3},
        {"key LEFT", VK_LEFT, 1},
        {"key RIGHT", VK_RIGHT, 1},
        {"key ACTION", VK_RETURN, 1},
        {"key BACK", VK_ESCAPE, 1},
        {"key SOFT1", VK_F1, 1},
        {"key SOFT2 2", VK_F2, 2},
        {"key 0", '0', 1},
        {"key 9 1000", '9', 1000},
        {"key *", VK_F8, 1},
        {"key #", VK_F9, 1},
        {"  key   DOWN   4  ", VK_DOWN, 4},
        {"key UP\r", VK_UP, 1},
    };
    for (const auto& c : cases) {
        KeyCommand key = Parse<KeyCommand>(c.line);
        EXPECT_EQ(key.vk, c.vk) << c.line;
        EXPECT_EQ(key.count, c.count) << c.line;
    }
}

TEST(EmulatorScript, TextArgumentsKeepTheirSpaces) {
    // Just the one space after "type" separates it from the text. Of the two spaces in "type  two"
    // the second is kept, and so is a space at the end; a carriage return at the end is not.
    EXPECT_EQ(Parse<TypeCommand>("type Hello, world ").text, "Hello, world ");
    EXPECT_EQ(Parse<TypeCommand>("type  two").text, " two");
    EXPECT_EQ(Parse<TypeCommand>("type Grüße\r").text, "Grüße");
    EXPECT_EQ(Parse<MenuCommand>("menu Menu/Folders/Sent Items").path, u"Menu/Folders/Sent Items");
    // Unlike the text of type, a menu path loses its outer spaces, while those inside an item such
    // as "Sent Items" stay.
    EXPECT_EQ(Parse<MenuCommand>("menu  Menu/Exit  ").path, u"Menu/Exit");
    EXPECT_EQ(Parse<ScreenshotCommand>("screenshot /tmp/a b.png").file, "/tmp/a b.png");
}

TEST(EmulatorScript, WaitClockAndDump) {
    EXPECT_EQ(Parse<WaitCommand>("wait 250").duration, std::chrono::milliseconds(250));
    EXPECT_EQ(Parse<WaitCommand>("wait 0").duration, std::chrono::milliseconds(0));
    EXPECT_EQ(Parse<ClockCommand>("clock 2024-05-14T09:00:00Z").time, "2024-05-14T09:00:00Z");
    // This is the latest time the clock takes; a later one in the same year is among the malformed
    // lines below.
    EXPECT_EQ(Parse<ClockCommand>("clock 9999-01-01T00:00:00Z").time, "9999-01-01T00:00:00Z");
    // dump has no fields to compare, so the checks inside Parse are the whole test.
    Parse<DumpCommand>("dump");
}

TEST(EmulatorScript, SimChangesWithQuotedNames) {
    struct Case {
        const char* line;
        std::optional<int> location;
        const char* name;
        const char* number;
    };
    // Quotes hold a name with spaces together, and \" inside them gives a plain quote. An empty
    // name is accepted when quoted, whereas an empty number is refused below. Without --at the
    // location stays absent.
    const Case cases[] = {
        {"sim store Ann +15550111", std::nullopt, "Ann", "+15550111"},
        {"sim store --at 7 \"Ann Keller\" +15550111", 7, "Ann Keller", "+15550111"},
        {"sim  store  \"Say \\\"hi\\\"\"  123 ", std::nullopt, "Say \"hi\"", "123"},
        {"sim store \"\" +1", std::nullopt, "", "+1"},
    };
    for (const Case& c : cases) {
        SimStoreCommand store = Parse<SimStoreCommand>(c.line);
        EXPECT_EQ(store.location, c.location) << c.line;
        EXPECT_EQ(store.name, c.name) << c.line;
        EXPECT_EQ(store.number, c.number) << c.line;
    }
    EXPECT_EQ(Parse<SimDeleteCommand>("sim delete 12").location, 12);
}

TEST(EmulatorScript, BlankLinesAndCommentsDoNothing) {
    // A lone carriage return counts as blank, and a comment may be indented.
    for (const char* line : {"", "   ", "\r", "# a comment", "  # key UP"}) {
        ParsedLine parsed = ParseLine(line);
        EXPECT_FALSE(parsed.command) << line;
        EXPECT_EQ(parsed.error, "") << line;
    }
}

TEST(EmulatorScript, MalformedLinesSayWhy) {
    struct Case {
        const char* line;
        const char* reason;
    };
    // Command and key names are case-sensitive. The byte E9 alone is not UTF-8, so the message
    // shows EF BF BD, the replacement character, in its place and stays valid UTF-8 itself. In
    // "sim store --at Ann +1" the word after --at is read as the location, so Ann is refused as
    // one.
    const Case cases[] = {
        {"press UP", "unknown command \"press\""},
        {"KEY UP", "unknown command \"KEY\""},
        {"key", "key needs a key name"},
        {"key ENTER", "unknown key \"ENTER\""},
        {"key up", "unknown key \"up\""},
        {"key 10", "unknown key \"10\""},
        {"key UP 0", "key count must be a whole number from 1 to 1000"},
        {"key UP 1001", "key count must be"},
        {"key UP two", "key count must be"},
        {"key UP 2 3", "key count must be"},
        {"type", "type needs a text"},
        {"type Ren\xE9", "type needs a text in UTF-8, not \"Ren\xEF\xBF\xBD\""},
        {"menu", "menu needs SOFTKEY/ITEM"},
        {"menu Menu/\xC3", "not valid UTF-8"},
        {"dump now", "dump takes no argument"},
        {"screenshot", "screenshot needs a file name"},
        {"wait", "wait takes milliseconds"},
        {"wait -5", "wait takes milliseconds"},
        {"wait 600001", "wait takes milliseconds"},
        {"wait 1s", "wait takes milliseconds"},
        {"clock", "clock needs a time"},
        {"clock 2024-13-01T00:00:00Z", "clock needs a time"},
        {"clock yesterday", "clock needs a time"},
        {"clock 9999-12-31T23:59:00Z",
         "clock goes up to 9999-01-01T00:00:00Z, not 9999-12-31T23:59:00Z"},
        {"sim", "sim takes store"},
        {"sim list", "sim takes store"},
        {"sim store Ann", "NAME NUMBER"},
        {"sim store Ann Keller +1", "NAME NUMBER"},
        {"sim store --at 0 Ann +1", "--at takes a location"},
        {"sim store --at Ann +1", "--at takes a location"},
        {"sim store \"Ann +1", "a quote is not closed"},
        {"sim store \"Ann\"x +1", "text after a closing quote"},
        {"sim store Ann \"\"", "the number is empty"},
        {"sim delete", "one location"},
        {"sim delete 1 2", "one location"},
        {"sim delete first", "one location"},
    };
    for (const auto& c : cases) {
        ParsedLine parsed = ParseLine(c.line);
        // A refused line must give no command along with its error, or a caller could run half of
        // it.
        EXPECT_FALSE(parsed.command) << c.line;
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << c.line << ": " << parsed.error;
    }
}

} // namespace
