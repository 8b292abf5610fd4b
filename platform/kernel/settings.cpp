// Device settings: key=value lines in settings.ini at the device root, rewritten
// whole through a temporary file so that a crash never leaves half a file.
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "handset/device_root.h"

namespace handset::device {
namespace {

namespace fs = std::filesystem;

std::mutex& SettingsLock() {
    static std::mutex* lock = new std::mutex; // never destroyed, as the device root
    return *lock;
}

struct Entry {
    std::string key;
    std::string value;
};

std::vector<Entry> ReadEntries(const fs::path& file) {
    std::vector<Entry> entries;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) {
            continue;
        }
        entries.push_back({line.substr(0, equals), line.substr(equals + 1)});
    }
    return entries;
}

// A key or value that could start another line or another key would let one setting
// rewrite others.
bool IsValidText(std::string_view text, bool isKey) {
    constexpr std::string_view kLineBreaks("\n\r\0", 3);
    if (text.find_first_of(kLineBreaks) != std::string_view::npos) {
        return false;
    }
    return !isKey || (!text.empty() && text.find('=') == std::string_view::npos);
}

} // namespace

std::string Setting(std::string_view key, std::string_view fallback) {
    const fs::path& root = Root();
    if (root.empty()) {
        return std::string(fallback);
    }
    return SettingOf(root, key, fallback);
}

namespace {

// The entries of each settings file as last read, with what identified the file then. A
// write replaces the file (a new inode), and any other change moves its time or size, so
// a file that still looks the same is not read again: a Send looks at settings dozens of
// times.
struct KnownFile {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    off_t size = 0;
    std::vector<Entry> entries;
};

const std::vector<Entry>& CurrentEntries(const fs::path& file) {
    static auto& read = *new std::map<fs::path, KnownFile>; // as the lock
    struct stat status {};
    if (stat(file.c_str(), &status) != 0) {
        read.erase(file);
        static const std::vector<Entry> none;
        return none;
    }
    KnownFile& known = read[file];
    if (known.device != status.st_dev || known.inode != status.st_ino ||
        known.modified.tv_sec != status.st_mtim.tv_sec ||
        known.modified.tv_nsec != status.st_mtim.tv_nsec || known.size != status.st_size) {
        known = {status.st_dev, status.st_ino, status.st_mtim, status.st_size, ReadEntries(file)};
    }
    return known.entries;
}

} // namespace

std::string SettingOf(const fs::path& root, std::string_view key, std::string_view fallback) {
    std::lock_guard guard(SettingsLock());
    for (const Entry& entry : CurrentEntries(root / "settings.ini")) {
        if (entry.key == key) {
            return entry.value;
        }
    }
    return std::string(fallback);
}

bool SetSetting(std::string_view key, std::string_view value) {
    const fs::path& root = Root();
    if (root.empty() || !IsValidText(key, true) || !IsValidText(value, false)) {
        return false;
    }
    std::lock_guard guard(SettingsLock());
    fs::path file = root / "settings.ini";
    std::vector<Entry> entries = ReadEntries(file);
    bool replaced = false;
    for (Entry& entry : entries) {
        if (entry.key == key) {
            entry.value = std::string(value);
            replaced = true;
        }
    }
    if (!replaced) {
        entries.push_back({std::string(key), std::string(value)});
    }
    fs::path temporary = root / ("settings.ini." + std::to_string(getpid()) + ".tmp");
    // Made first for the user alone: the stream would make it readable by all.
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    close(fd);
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const Entry& entry : entries) {
            out << entry.key << '=' << entry.value << '\n';
        }
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace handset::device
