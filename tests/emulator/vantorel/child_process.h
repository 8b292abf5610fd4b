// A child process for the emulator's tests: arguments, environment, its standard
// streams through pipes, and a kill when the test ends early.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
  public:
    // Environment changes: a value sets the variable, nullopt removes it.
    using Environment = std::map<std::string, std::optional<std::string>>;

    ChildProcess(const std::vector<std::string>& argv, const Environment& environment = {});
    // Kills the child if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    void Write(const std::string& text);
    void CloseInput();

    // The next line of standard output (without the newline); absent on end of file or
    // when `bound` passed.
    std::optional<std::string> ReadLine(std::chrono::milliseconds bound);

    // Reads both streams to their end and waits for the exit; the exit status (128 + the
    // signal for a killed child), absent when `bound` passed first.
    std::optional<int> Wait(std::chrono::milliseconds bound);

    // What standard output and standard error held beyond the lines already read.
    const std::string& Output() const { return out_; }
    const std::string& Errors() const { return err_; }

  private:
    // Reads what is there within `bound`; false when both streams have ended.
    bool Pump(std::chrono::milliseconds bound);

    pid_t pid_ = -1;
    int in_ = -1, outFd_ = -1, errFd_ = -1;
    std::string out_, err_;
    std::optional<int> status_;
};

// Runs a command to its end with `input` on its standard input.
struct ProcessResult {
    std::optional<int> status; // absent when it did not end in time
    std::string out, err;
};
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const ChildProcess::Environment& environment = {},
                         std::chrono::milliseconds bound = std::chrono::seconds(60));
