/*
 * Creates and checks directories, replaces files whole, reads them back only after checking type,
 * owner, mode and size, and locks a directory through a file inside it. Failures come back as
 * false or an empty optional with a text, mostly made from errno, so errno has to be used or saved
 * before another call can change it. WriteFile does not make the directory, so PrepareDirectory
 * comes first where it may be absent. Nothing here takes the lock by itself: callers that read,
 * change and write back must hold a DirectoryLock around the whole sequence.
 */
#include "private_files.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace handset::network {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

std::string Why(const fs::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

// write() may take only part of the text: if it takes 4 of 10 bytes, the next round passes the 6
// left from offset 4. A call interrupted by a signal is repeated, and a result of 0 counts as
// failure so that the loop cannot spin forever.
bool WriteAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool PrepareDirectory(const fs::path& directory, std::string* error) {
    std::error_code ec;
    // An existing directory is no error here, so the checks below also cover directories made
    // earlier.
    fs::create_directories(directory, ec);
    if (ec) {
        *error = directory.string() + ": " + ec.message();
        return false;
    }
    struct stat status;
    if (stat(directory.c_str(), &status) != 0) {
        *error = Why(directory, errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        *error = directory.string() + " is not a directory";
        return false;
    }
    if (status.st_uid != geteuid()) {
        *error = directory.string() + " belongs to another user";
        return false;
    }
    // Mode 0755 has bits in common with 077 and is changed to 0700; a directory without group or
    // other bits is left alone. The owner was checked first.
    if ((status.st_mode & kOthersBits) != 0 && chmod(directory.c_str(), S_IRWXU) != 0) {
        *error = Why(directory, errno);
        return false;
    }
    return true;
}

// Unlike PrepareDirectory this changes nothing and lets others read: 0755 passes, 0775 does not. A
// missing directory gives false.
bool IsTrustedDirectory(const fs::path& directory) {
    struct stat status;
    return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool WriteFile(const fs::path& file, const std::string& text, std::string* error) {
    // The temporary file sits in the same directory because rename() cannot cross file systems.
    // For "a.json" and process 12 it is ".a.json.12.tmp"; the leading dot lets Pending() skip it.
    fs::path temporary = file.parent_path() /
                         ("." + file.filename().string() + "." + std::to_string(getpid()) + ".tmp");
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *error = Why(temporary, errno);
        return false;
    }
    // The data reaches the disk before the name does, so a crash leaves the old file or
    // the new one.
    bool written = WriteAll(fd, text) && fsync(fd) == 0;
    // close() may change errno, so the cause of a failed write is kept for the message.
    int writeError = errno;
    close(fd);
    if (!written || rename(temporary.c_str(), file.c_str()) != 0) {
        *error = Why(file, written ? errno : writeError);
        unlink(temporary.c_str());
        return false;
    }
    // Syncing the directory makes the rename itself last through a crash. A failure is ignored, as
    // the new file is already in place.
    if (int dir = open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

std::optional<std::string> ReadFile(const fs::path& file, size_t limit, std::string* why,
                                    bool* missing) {
    *missing = false;
    // O_NONBLOCK: a FIFO planted under the name must not hang the reader.
    int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *missing = errno == ENOENT;
        *why = errno == ELOOP ? "a symbolic link" : std::strerror(errno);
        return std::nullopt;
    }
    // The checks use the open descriptor, not the path, so they concern the very file that is read
    // even if the name is replaced meanwhile.
    struct stat status;
    std::optional<std::string> text;
    if (fstat(fd, &status) != 0) {
        *why = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        *why = "not a regular file";
    } else if (status.st_uid != geteuid()) {
        *why = "another user's file";
    } else if ((status.st_mode & kOthersBits) != 0) {
        *why = "open to other users";
    } else if (static_cast<size_t>(status.st_size) > limit) {
        *why = "too large";
    } else {
        // An empty file gives an empty string, not nullopt. A file that shrank since fstat()
        // yields fewer bytes and is refused.
        std::string content(static_cast<size_t>(status.st_size), '\0');
        ssize_t n = pread(fd, content.data(), content.size(), 0);
        if (n == static_cast<ssize_t>(content.size())) {
            text = std::move(content);
        } else {
            *why = "cannot be read";
        }
    }
    close(fd);
    return text;
}

// Waits until the lock is free. A failure, such as a missing directory or an interrupted wait,
// leaves fd_ at -1, which callers see through Held(). flock() belongs to the opened file, so a
// second DirectoryLock on the same directory waits even within one process, and nesting two in one
// thread would hang.
DirectoryLock::DirectoryLock(const fs::path& directory) {
    fd_ = open((directory / ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
               S_IRUSR | S_IWUSR);
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) {
        close(fd_); // releases the lock
    }
}

// The part of a path that exists has its links resolved and the rest is tidied as text, so
// directories not yet made can be compared too.
bool SameDirectory(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    fs::path left = fs::weakly_canonical(fs::absolute(a, ec), ec);
    fs::path right = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return left == right;
}

} // namespace handset::network
