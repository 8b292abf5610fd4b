/*
 * Runs a child program behind three pipes and collects what it prints, so a test can talk to it
 * line by line or run it to its end. The constructor forks and executes; afterwards Pump does the
 * reading, moving bytes from both output pipes into two buffers, and ReadLine and Wait call it in
 * loops with their own deadlines. A descriptor of -1 means closed throughout. The exit status is
 * kept once the child has been reaped, which tells the destructor whether there is still something
 * to kill.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Inherited entries named in `changes` are dropped first and then added back if they have a value,
// so no name appears twice. With A set to "1" and B to nullopt, an inherited A=0 and B=2 become a
// single A=1.
std::vector<std::string> ChildEnvironment(const ChildProcess::Environment& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (changes.count(name) == 0) {
            result.push_back(text);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            result.push_back(name + "=" + *value);
        }
    }
    return result;
}

// The pointers borrow the strings' own storage, so `texts` must outlive them unchanged. The
// closing nullptr is how execve finds the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Environment& environment) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        return;
    }
    // Built before the fork because the child of a multithreaded process may call nothing but
    // async-signal-safe functions until it executes, and allocating memory is not one of them.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = ChildEnvironment(environment);
    std::vector<char*> argPointers = Pointers(args);
    std::vector<char*> envPointers = Pointers(env);
    pid_ = fork();
    if (pid_ == 0) {
        // The copies made by dup2 lack the close-on-exec flag, so the new program keeps these
        // three while the original pipe ends vanish.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // No PATH search happens here: argv[0] must be a path. If the call fails, the child ends
        // with 127, which Wait then reports like an ordinary exit status.
        execve(argPointers[0], argPointers.data(), envPointers.data());
        _exit(127);
    }
    // As long as the parent held the write ends too, reading the output would never reach end of
    // file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    outFd_ = out[0];
    errFd_ = err[0];
    // Makes a write to a child that has gone fail with EPIPE instead of ending the test. The
    // setting holds for the whole process.
    signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
    // A known status means the child was already reaped, and its pid may by now belong to another
    // process.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, outFd_, errFd_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void ChildProcess::Write(const std::string& text) {
    size_t done = 0;
    while (in_ >= 0 && done < text.size()) {
        ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<size_t>(n);
    }
}

void ChildProcess::CloseInput() {
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
}

// A stream that ends is closed and set to -1, which takes it out of the next poll.
bool ChildProcess::Pump(std::chrono::milliseconds bound) {
    std::vector<pollfd> fds;
    for (int fd : {outFd_, errFd_}) {
        if (fd >= 0) {
            fds.push_back({fd, POLLIN, 0});
        }
    }
    if (fds.empty()) {
        return false;
    }
    if (poll(fds.data(), fds.size(), static_cast<int>(bound.count())) <= 0) {
        // A timeout or an interrupted poll says nothing about the streams, so they still count as
        // open.
        return true;
    }
    for (const auto& p : fds) {
        if (!p.revents) {
            continue;
        }
        char chunk[65536];
        ssize_t n = read(p.fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        int& fd = p.fd == outFd_ ? outFd_ : errFd_;
        if (n <= 0) {
            close(fd);
            fd = -1;
        } else {
            (p.fd == outFd_ ? out_ : err_).append(chunk, static_cast<size_t>(n));
        }
    }
    return outFd_ >= 0 || errFd_ >= 0;
}

// The buffer is searched before the deadline and the descriptor are checked, so lines that arrived
// earlier are still returned after end of file. A last line without a newline stays in the buffer
// for Output.
std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    for (;;) {
        size_t end = out_.find('\n');
        if (end != std::string::npos) {
            std::string line = out_.substr(0, end);
            out_.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || outFd_ < 0) {
            return std::nullopt;
        }
        Pump(left);
    }
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds bound) {
    if (status_) {
        return status_;
    }
    const auto deadline = Clock::now() + bound;
    for (;;) {
        // Reading while waiting keeps the child from blocking on a full pipe, in which case it
        // would never exit.
        const bool open = Pump(std::chrono::milliseconds(20));
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) {
            // Exit code 3 gives 3; death by SIGKILL, signal 9, gives 137.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            // What it wrote last; a process it left behind may keep the pipes open.
            const auto drainUntil = Clock::now() + std::chrono::milliseconds(500);
            while (Pump(std::chrono::milliseconds(20)) && Clock::now() < drainUntil) {
            }
            return status_;
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        // With both streams closed Pump returns at once, so this sleep keeps the loop from
        // spinning.
        if (!open) {
            usleep(10000);
        }
    }
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const ChildProcess::Environment& environment,
                         std::chrono::milliseconds bound) {
    // When the bound passes, the status stays absent and the child is killed as `child` leaves
    // scope, after its output has been copied.
    ChildProcess child(argv, environment);
    child.Write(input);
    child.CloseInput();
    ProcessResult result;
    result.status = child.Wait(bound);
    result.out = child.Output();
    result.err = child.Errors();
    return result;
}
