// The command line of both executables, on CLI11: `-h`/`--help` (also after a
// command), `--version`, `--opt value` and `--opt=value`, an option given twice
// refused unless it is meant to repeat, and every error as one line.
//
// Each command file declares its commands on the App it is given and attaches what a
// command does with OnRun; the executable parses, then runs the command that was named.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vantorel::cli {

// Exit statuses shared by both executables.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kBadUsage = 2;

class CommandLine {
  public:
    // `program` names the executable in errors and in `--version`.
    CommandLine(std::string program, std::string description);

    CLI::App& App() { return app_; }
    const std::string& Program() const { return program_; }

    // What `command` (the App or one of its subcommands) does once the whole line has
    // parsed; its answer is the exit status.
    void OnRun(CLI::App* command, std::function<int()> action);

    // Parses `args` (without the program's name). Absent when the named command is to
    // run; otherwise the status to exit with: 0 after --help or --version (their text on
    // `out`), kBadUsage after an error (one line on `err`).
    std::optional<int> Parse(std::vector<std::string> args, std::ostream& out, std::ostream& err);

    // Runs the action of the command the line named (the innermost one given).
    int Run();

  private:
    std::string Rephrase(const CLI::ParseError& error) const;

    std::string program_;
    CLI::App app_;
    std::vector<std::pair<CLI::App*, std::function<int()>>> actions_;
};

// An option that may be given once (the default for every option added through App):
// a flag given twice is refused like a value given twice.
CLI::Option* Once(CLI::Option* option);

// Checks for option and argument values. Each answers "" or why the value is wrong.
// A file to read: "-" (standard input) or a file that exists and is not a directory.
CLI::Validator InputFile();
// A time "YYYY-MM-DDTHH:MM:SS[.fff]Z" (UTC, the Z required).
CLI::Validator UtcTime();
// A value that is not empty; `why` says what it needs ("needs a name").
CLI::Validator NotEmpty(std::string why);

} // namespace vantorel::cli
