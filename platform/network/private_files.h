// Files of the network and of the pending deliveries: the user's alone (directories
// 0700, files 0600), never followed through a symbolic link, replaced atomically.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace handset::network {

// Makes `directory` when missing (its parents as usual) and checks that it belongs to
// this user, tightening its mode to 0700. False with `error` otherwise.
bool PrepareDirectory(const std::filesystem::path& directory, std::string* error);
// Whether an existing `directory` can be trusted: this user's and writable by nobody else.
bool IsTrustedDirectory(const std::filesystem::path& directory);

// Writes `text` to a new file beside `file` (0600) and renames it over `file`.
bool WriteFile(const std::filesystem::path& file, const std::string& text, std::string* error);

// A file of this user, regular, not readable or writable by anyone else, at most
// `limit` bytes. Absent (with `why`) otherwise; `missing` tells that there is no file.
std::optional<std::string> ReadFile(const std::filesystem::path& file, size_t limit,
                                    std::string* why, bool* missing);

// An exclusive lock on <directory>/.lock for as long as the object lives.
class DirectoryLock {
  public:
    explicit DirectoryLock(const std::filesystem::path& directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// The same directory under two spellings compares equal.
bool SameDirectory(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace handset::network
