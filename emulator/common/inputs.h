// Reading what the command line names: a regular file, or standard input for "-". Every
// input is read under one rule: a line holds at most kMaxInputLine bytes, so that
// /dev/zero or a file without line breaks is refused before it fills the memory, and a
// name that is no regular file (a FIFO, a device) is refused before it is read.
#pragma once

#include <cstddef>
#include <string>

namespace vantorel::cli {

inline constexpr size_t kMaxInputLine = 1 << 20;

// Why `name` cannot be read as an input file ("" when it can): it is "-", or a file
// that exists and is not a directory.
std::string InputFileProblem(const std::string& name);

// The lines of an input, one at a time, as they come (a script on standard input runs
// while it is being typed).
class InputLines {
  public:
    InputLines() = default;
    ~InputLines();
    InputLines(const InputLines&) = delete;
    InputLines& operator=(const InputLines&) = delete;

    // False (with `error`) when `name` is not "-" and names no regular file, or cannot
    // be opened.
    bool Open(const std::string& name, std::string* error);
    // The next line without its line break; false at the end, and false with `error`
    // ("NAME:LINE: why") when the line is too long or cannot be read.
    bool Next(std::string* line, std::string* error);
    // The number of the line Next gave last (1 for the first).
    int Number() const { return number_; }
    // The rest of the input as it is, its lines checked as Next checks them.
    bool Rest(std::string* text, std::string* error);

  private:
    // Reads more into buffer_; false at the end or on an error.
    bool Fill(std::string* error);
    bool TooLong(std::string* error) const;

    int fd_ = -1;
    bool own_ = false;
    bool ended_ = false;
    std::string label_;
    std::string buffer_;
    size_t start_ = 0; // where the next line starts in buffer_
    int number_ = 0;
};

// The whole of the input `name` under the same rule. False (with `error`) when it
// cannot be read.
bool ReadInput(const std::string& name, std::string* text, std::string* error);

// The label of an input in messages: "stdin" for "-", otherwise the name.
std::string InputLabel(const std::string& name);

} // namespace vantorel::cli
