#include "script.h"

#include <charconv>

#include "handset/clock.h"
#include "handset/driver.h"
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
    const size_t space = args.find_first_of(" \t");
    const std::string_view name = args.substr(0, space);
    if (name.empty()) {
        return Error("key needs a key name");
    }
    std::optional<UINT> vk = handset::KeyFromName(name);
    if (!vk) {
        return Error("unknown key \"" + std::string(name) +
                     "\" (UP DOWN LEFT RIGHT ACTION BACK SOFT1 SOFT2 0-9 * #)");
    }
    int count = 1;
    if (space != std::string_view::npos) {
        const std::string_view countText = TrimSpaces(args.substr(space));
        auto parsed = ParseNumber(countText, 1, kMaxKeyCount);
        if (!parsed) {
            return Error("key count must be a whole number from 1 to " +
                         std::to_string(kMaxKeyCount) + ", not \"" + std::string(countText) + "\"");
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

} // namespace

ParsedLine ParseLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    if (line.empty() || line.front() == '#') {
        return {};
    }
    const size_t space = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, space);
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
        return {ScreenshotCommand{std::filesystem::path(std::string(TrimSpaces(args)))}, {}};
    }
    if (word == "wait") {
        auto ms = ParseNumber(TrimSpaces(args), 0, kMaxWaitMs);
        if (!ms) {
            return Error("wait takes milliseconds from 0 to " + std::to_string(kMaxWaitMs) +
                         ", not \"" + std::string(TrimSpaces(args)) + "\"");
        }
        return {WaitCommand{std::chrono::milliseconds(*ms)}, {}};
    }
    if (word == "clock") {
        const std::string time(TrimSpaces(args));
        uint64_t ticks;
        if (!handset::clock::ParseIso8601(time.c_str(), &ticks)) {
            return Error("clock needs a time YYYY-MM-DDTHH:MM:SSZ, not \"" + time + "\"");
        }
        return {ClockCommand{time}, {}};
    }
    return Error("unknown command \"" + std::string(word) +
                 "\" (key, type, menu, dump, screenshot, wait, clock)");
}

} // namespace vantorel
