// The command line of `vantorel`.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "handset_skin.h"

namespace vantorel {

struct Options {
    std::optional<std::filesystem::path> device;  // absent: the default device
    std::optional<std::filesystem::path> network; // absent: the one the device remembers
    int scale = 0;                                // 0: the largest whose window fits the display
    bool headless = false;
    std::optional<std::string> script; // a file name, or "-" for standard input
    std::vector<std::string> faults;   // NAME[:N[:RESULT]], each checked already
    bool demo = false;
    bool verbose = false;
    bool listFaults = false;
};

// Declares the options on `line`; parsing fills `options`.
void AddOptions(cli::CommandLine& line, Options& options);

// Parses `args` into `options`. Absent when vantorel is to run; otherwise the exit
// status, with --help or --version printed on `out` or the error on `err`.
std::optional<int> ParseOptions(const std::vector<std::string>& args, Options* options,
                                std::ostream& out, std::ostream& err);

} // namespace vantorel
