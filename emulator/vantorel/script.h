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

// A change of the running handset's SIM card: stored at `location`, or in the first
// free one when absent.
struct SimStoreCommand {
    std::optional<int> location;
    std::string name; // UTF-8
    std::string number;
};
struct SimDeleteCommand {
    int location;
};

using Command = std::variant<KeyCommand, TypeCommand, MenuCommand, DumpCommand, ScreenshotCommand,
                             WaitCommand, ClockCommand, SimStoreCommand, SimDeleteCommand>;

inline constexpr int kMaxKeyCount = 1000;
inline constexpr int64_t kMaxWaitMs = 600000;

struct ParsedLine {
    std::optional<Command> command; // absent for a blank line or a "#" comment
    std::string error;              // set when the line is malformed
};

ParsedLine ParseLine(std::string_view line);

} // namespace vantorel
