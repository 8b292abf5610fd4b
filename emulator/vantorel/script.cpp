/*
 * Turns one script line into a command value or an error text, carrying out nothing itself.
 * ParseLine cuts off the first word and hands the rest to the code for that command, which decides
 * how blanks in it count. Numbers, key names, UTF-8, times and SIM entries are checked here, so a
 * malformed line fails before it touches the handset. A result holds a command, an error, or
 * neither when the line is to be skipped.
 */
#include "script.h"

#include <charconv>
#include <vector>

#include "handset/clock.h"
#include "handset/driver.h"
#include "handset/sim_card.h"
#include "handset/utf8.h"
#include "system_view.h"

namespace vantorel {
namespace {

ParsedLine Error(std::string why) {
    return {std::nullopt, std::move(why)};
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The whole text must be the number: "12x" stops the conversion before the end and is refused, and
// so are an empty text, a leading blank or "+", and a value too large for int64_t. Both bounds are
// allowed values.
std::optional<int64_t> ParseNumber(std::string_view text, int64_t min, int64_t max) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

ParsedLine ParseKey(std::string_view args) {
    args = TrimSpaces(args);
    // For "UP 3" the name is "UP" and the count text "3". With no blank, find_first_of gives npos
    // and substr takes the whole text as the name, leaving the count at 1.
    const size_t space = args.find_first_of(" \t");
    const std::string_view name = args.substr(0, space);
    if (name.empty()) {
        return Error("key needs a key name");
    }
    std::optional<UINT> vk = handset::KeyFromName(name);
    if (!vk) {
        return Error("unknown key \"" + handset::utf8::Excerpt(name) +
                     "\" (UP DOWN LEFT RIGHT ACTION BACK SOFT1 SOFT2 0-9 * #)");
    }
    int count = 1;
    if (space != std::string_view::npos) {
        // What follows the name is one number: "UP 3 4" leaves "3 4", which ParseNumber refuses.
        const std::string_view countText = TrimSpaces(args.substr(space));
        auto parsed = ParseNumber(countText, 1, kMaxKeyCount);
        if (!parsed) {
            return Error("key count must be a whole number from 1 to " +
                         std::to_string(kMaxKeyCount) + ", not \"" +
                         handset::utf8::Excerpt(countText) + "\"");
        }
        count = static_cast<int>(*parsed);
    }
    return {KeyCommand{*vk, count}, {}};
}

ParsedLine ParseMenu(std::string_view args) {
    args = TrimSpaces(args);
    if (args.empty()) {
        return Error("menu needs SOFTKEY/ITEM[/ITEM...]");
    }
    std::optional<std::u16string> path = handset::user::view::FromUtf8(args);
    if (!path) {
        return Error("the menu path is not valid UTF-8");
    }
    return {MenuCommand{std::move(*path)}, {}};
}

// Words separated by spaces; a word in double quotes may hold spaces, and inside it
// \" or \\ stand for the character.
std::optional<std::vector<std::string>> SplitWords(std::string_view text, std::string* error) {
    std::vector<std::string> words;
    size_t i = 0;
    for (;;) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        // Tested after the blanks are skipped, so trailing blanks add no empty word; an empty text
        // gives an empty list, not an error.
        if (i == text.size()) {
            return words;
        }
        std::string word;
        // A quote counts only at the start of a word: a"b c" gives the two words a"b and c". A
        // quoted "" gives an empty word.
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i == text.size()) {
                    *error = "a quote is not closed";
                    return std::nullopt;
                }
                if (text[i] == '"') {
                    ++i;
                    break;
                }
                if (text[i] == '\\' && i + 1 < text.size() &&
                    (text[i + 1] == '"' || text[i + 1] == '\\')) {
                    ++i;
                }
                word += text[i];
            }
            // Refuses "ab"cd, which would otherwise split into two words with no blank between
            // them.
            if (i < text.size() && text[i] != ' ' && text[i] != '\t') {
                *error = "text after a closing quote";
                return std::nullopt;
            }
        } else {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t') {
                word += text[i++];
            }
        }
        words.push_back(std::move(word));
    }
}

ParsedLine ParseSim(std::string_view args) {
    std::string why;
    std::optional<std::vector<std::string>> words = SplitWords(args, &why);
    if (!words) {
        return Error("sim: " + why);
    }
    auto location = [](const std::string& text) {
        return ParseNumber(text, 1, handset::sim::kMaxLocations);
    };
    if (!words->empty() && (*words)[0] == "store") {
        SimStoreCommand store;
        size_t next = 1;
        if (words->size() > 1 && (*words)[1] == "--at") {
            // The size is tested before the third word is read, so "sim store --at" alone gets the
            // error below.
            auto at = words->size() > 2 ? location((*words)[2]) : std::nullopt;
            if (!at) {
                return Error("sim store --at takes a location from 1");
            }
            store.location = static_cast<int>(*at);
            next = 3;
        }
        // Without --at the name is word 1 and three words are needed; with "store --at 5 Home 123"
        // it is word 3 and five are needed. The exact count also keeps the two reads below within
        // the list.
        if (words->size() != next + 2) {
            return Error("sim store takes [--at LOC] NAME NUMBER (quote a name with spaces)");
        }
        store.name = (*words)[next];
        store.number = (*words)[next + 1];
        // The location is still absent here when --at was not given. Whether the card can take the
        // entry shows only when the session stores it.
        if (std::string problem =
                handset::sim::NewEntryProblem({store.location, store.name, store.number});
            !problem.empty()) {
            return Error("sim store: " + problem);
        }
        return {store, {}};
    }
    if (!words->empty() && (*words)[0] == "delete") {
        auto at = words->size() == 2 ? location((*words)[1]) : std::nullopt;
        if (!at) {
            return Error("sim delete takes one location, a number from 1");
        }
        return {SimDeleteCommand{static_cast<int>(*at)}, {}};
    }
    return Error("sim takes store [--at LOC] NAME NUMBER or delete LOC");
}

} // namespace

ParsedLine ParseLine(std::string_view line) {
    // A script with CRLF line ends would otherwise carry the "\r" into a typed text or a file
    // name.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    // Blanks are removed at the front only; those at the end may belong to the text of a type
    // command.
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    // "#" starts a comment only as the first non-blank character; later in a line it is ordinary
    // text, as in "key #".
    if (line.empty() || line.front() == '#') {
        return {};
    }
    const size_t space = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, space);
    // Just one blank is dropped after the word: "type  hi" with two blanks types " hi".
    const std::string_view args =
        space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    const bool hasArgs = !TrimSpaces(args).empty();

    if (word == "key") {
        return ParseKey(args);
    }
    if (word == "type") {
        // Everything after the one space is the text, spaces included.
        if (args.empty()) {
            return Error("type needs a text");
        }
        // Bytes that are no characters would be typed as other characters.
        if (!handset::utf8::StrictUtf16FromUtf8(args)) {
            return Error("type needs a text in UTF-8, not \"" + handset::utf8::Excerpt(args) +
                         "\"");
        }
        // The conversion above serves only as a check; the command keeps the UTF-8 bytes.
        return {TypeCommand{std::string(args)}, {}};
    }
    if (word == "menu") {
        return ParseMenu(args);
    }
    if (word == "dump") {
        if (hasArgs) {
            return Error("dump takes no argument");
        }
        return {DumpCommand{}, {}};
    }
    if (word == "screenshot") {
        if (!hasArgs) {
            return Error("screenshot needs a file name");
        }
        // Blanks inside the name are kept, and quotes get no special treatment as they do for sim.
        return {ScreenshotCommand{std::filesystem::path(std::string(TrimSpaces(args)))}, {}};
    }
    if (word == "wait") {
        auto ms = ParseNumber(TrimSpaces(args), 0, kMaxWaitMs);
        if (!ms) {
            return Error("wait takes milliseconds from 0 to " + std::to_string(kMaxWaitMs) +
                         ", not \"" + handset::utf8::Excerpt(TrimSpaces(args)) + "\"");
        }
        return {WaitCommand{std::chrono::milliseconds(*ms)}, {}};
    }
    if (word == "clock") {
        // Copied to a string because ParseIso8601 is given a C string, and a string_view need not
        // end in a null.
        const std::string time(TrimSpaces(args));
        uint64_t ticks;
        if (!handset::clock::ParseIso8601(time.c_str(), &ticks)) {
            return Error("clock needs a time YYYY-MM-DDTHH:MM:SSZ, not \"" +
                         handset::utf8::Excerpt(time) + "\"");
        }
        // Later, the clock would soon stop, and stamp every message with its last time.
        if (ticks > handset::clock::kLatestSettable) {
            return Error("clock goes up to 9999-01-01T00:00:00Z, not " + time);
        }
        return {ClockCommand{time}, {}};
    }
    if (word == "sim") {
        return ParseSim(args);
    }
    return Error("unknown command \"" + handset::utf8::Excerpt(word) +
                 "\" (key, type, menu, dump, screenshot, wait, clock, sim)");
}

} // namespace vantorel
