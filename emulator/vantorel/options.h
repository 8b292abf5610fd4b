// The command line of `vantorel`.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"

namespace vantorel {

struct Options {
    std::optional<std::filesystem::path> device;  // absent: the default device
    std::optional<std::filesystem::path> network; // absent: the one the device remembers
    int scale = 2; // with the drawn handset, 3 is taller than many screens
    bool headless = false;
    std::optional<std::string> script; // a file name, or "-" for standard input
    std::vector<std::string> faults;   // NAME[:N[:RESULT]], each checked already
    bool demo = false;
    bool verbose = false;
    bool listFaults = false;
};

inline constexpr int kMaxScale = 8;

// Declares the options on `line`; parsing fills `options`.
void AddOptions(cli::CommandLine& line, Options& options);

// Parses `args` into `options`. Absent when vantorel is to run; otherwise the exit
// status, with --help or --version printed on `out` or the error on `err`.
std::optional<int> ParseOptions(const std::vector<std::string>& args, Options* options,
                                std::ostream& out, std::ostream& err);

} // namespace vantorel
