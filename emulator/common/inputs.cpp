/*
 * Checks an input's name, opens it and hands out its lines from one buffer. Next looks for a line
 * break in what is buffered and calls Fill for another chunk when there is none; Rest loops over
 * Next and ReadInput over Rest, so the length limit holds for them too. Open has to succeed before
 * lines are read.
 */
#include "inputs.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::cli {
namespace {

constexpr size_t kChunk = 64 * 1024;

} // namespace

std::string InputFileProblem(const std::string& name) {
    if (name == "-") {
        return "";
    }
    if (name.empty()) {
        return "needs a file name or - for standard input";
    }
    std::error_code ec;
    const auto status = std::filesystem::status(name, ec);
    if (!std::filesystem::exists(status)) {
        return name + " does not exist";
    }
    if (std::filesystem::is_directory(status)) {
        return name + " is a directory, not a file";
    }
    return "";
}

InputLines::~InputLines() {
    if (own_ && fd_ >= 0) {
        close(fd_);
    }
}

bool InputLines::Open(const std::string& name, std::string* error) {
    if (std::string problem = InputFileProblem(name); !problem.empty()) {
        *error = problem;
        return false;
    }
    label_ = InputLabel(name);
    if (name == "-") {
        fd_ = STDIN_FILENO;
        return true;
    }
    // Opened without waiting, so that a FIFO put under the name cannot hang the reader.
    fd_ = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        *error = "cannot read " + name + ": " + std::strerror(errno);
        return false;
    }
    // Set before the type check, so that the destructor closes a file refused below; standard
    // input never gets here and stays open.
    own_ = true;
    struct stat status;
    if (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        *error = name + " is not a regular file: give a file, or - for standard input";
        return false;
    }
    // Only the open had to return at once; the regular file is then read in the ordinary blocking
    // mode.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
}

// The offending line has not been counted yet, hence number_ + 1.
bool InputLines::TooLong(std::string* error) const {
    *error = label_ + ":" + std::to_string(number_ + 1) + ": line longer than " +
             std::to_string(kMaxInputLine) + " bytes";
    return false;
}

bool InputLines::Fill(std::string* error) {
    if (ended_) {
        return false;
    }
    // Drops the lines already given. The scanned count in Next is relative to start_, so it still
    // holds after the shift.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    size_t had = buffer_.size();
    buffer_.resize(had + kChunk);
    ssize_t n;
    do {
        n = read(fd_, buffer_.data() + had, kChunk);
    } while (n < 0 && errno == EINTR);
    buffer_.resize(had + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n < 0) {
        *error = "cannot read " + label_ + ": " + std::strerror(errno);
    }
    ended_ = n <= 0;
    return n > 0;
}

bool InputLines::Next(std::string* line, std::string* error) {
    error->clear();
    size_t scanned = 0; // bytes of this line already looked at
    for (;;) {
        size_t end = buffer_.find('\n', start_ + scanned);
        if (end != std::string::npos) {
            // A line can be over the limit with its break already buffered, since a chunk may run
            // past the limit.
            if (end - start_ > kMaxInputLine) {
                return TooLong(error);
            }
            line->assign(buffer_, start_, end - start_);
            start_ = end + 1;
            ++number_;
            return true;
        }
        scanned = buffer_.size() - start_;
        // An unfinished line is refused before more is read, so the buffer never exceeds 1048576 +
        // 65536 bytes.
        if (scanned > kMaxInputLine) {
            return TooLong(error);
        }
        if (!Fill(error)) {
            // At the end, what is left is a last line without a break: "ab\ncd" gives "ab", then
            // "cd".
            if (!error->empty() || start_ == buffer_.size()) {
                return false;
            }
            line->assign(buffer_, start_, std::string::npos);
            start_ = buffer_.size();
            ++number_;
            return true;
        }
    }
}

bool InputLines::Rest(std::string* text, std::string* error) {
    text->clear();
    std::string line;
    while (Next(&line, error)) {
        text->append(line);
        // start_ is just past what Next gave, so the byte before it tells whether the line had a
        // break.
        if (buffer_[start_ - 1] == '\n') {
            text->push_back('\n');
        }
    }
    return error->empty();
}

bool ReadInput(const std::string& name, std::string* text, std::string* error) {
    InputLines lines;
    return lines.Open(name, error) && lines.Rest(text, error);
}

std::string InputLabel(const std::string& name) {
    return name == "-" ? "stdin" : name;
}

} // namespace vantorel::cli
