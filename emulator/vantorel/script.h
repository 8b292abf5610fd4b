// The automation commands of `vantorel --headless --script`, one a line.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vantorel {

struct KeyCommand {
    UINT vk;
    int count;
};
struct TypeCommand {
    std::string text; // UTF-8
};
struct MenuCommand {
    std::u16string path; // SOFTKEY/ITEM/...
};
struct DumpCommand {};
struct ScreenshotCommand {
    std::filesystem::path file;
};
struct WaitCommand {
    std::chrono::milliseconds duration;
};
struct ClockCommand {
    std::string time; // ISO 8601 UTC, already checked
};

using Command = std::variant<KeyCommand, TypeCommand, MenuCommand, DumpCommand, ScreenshotCommand,
                             WaitCommand, ClockCommand>;

inline constexpr int kMaxKeyCount = 1000;
inline constexpr int64_t kMaxWaitMs = 600000;

struct ParsedLine {
    std::optional<Command> command; // absent for a blank line or a "#" comment
    std::string error;              // set when the line is malformed
};

ParsedLine ParseLine(std::string_view line);

} // namespace vantorel
