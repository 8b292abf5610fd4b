// The command line of `vantorel`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantorel {

struct Options {
    std::optional<std::filesystem::path> device; // absent: the default device
    std::optional<std::filesystem::path> network; // absent: the one the device remembers
    int scale = 3;
    bool headless = false;
    std::optional<std::string> script; // a file name, or "-" for standard input
    std::vector<std::string> faults;   // NAME[:N[:RESULT]], as given
    bool demo = false;
    bool help = false;
};

inline constexpr int kMaxScale = 8;

// Absent, with `error`, when the arguments are malformed; `--help` ends parsing.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error);

// The text that --help prints.
std::string Usage();

} // namespace vantorel
