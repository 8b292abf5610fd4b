// The current device root and the mapping of handset paths into its fs/.
#include "handset/device_root.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "handset/utf8.h"

namespace handset::device {
namespace {

namespace fs = std::filesystem;

// Root() hands out a reference, so every root ever set stays alive; a process sets
// one or two.
struct RootState {
    std::mutex lock;
    std::deque<fs::path> roots;
    std::atomic<const fs::path*> current{nullptr};
};

RootState& State() {
    static RootState* state = new RootState;  // outlives exit, as Root()'s references do
    return *state;
}

const fs::path& EmptyPath() {
    static const fs::path empty;
    return empty;
}

fs::path HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        return found->pw_dir;
    }
    return fs::temp_directory_path();
}

} // namespace

bool SetRoot(const fs::path& root) {
    std::error_code error;
    fs::path absolute = fs::absolute(root, error).lexically_normal();
    if (error) {
        return false;
    }
    fs::create_directories(absolute / "fs", error);
    if (error) {
        return false;
    }
    fs::create_directories(absolute / "run", error);
    if (error) {
        return false;
    }
    // run/ holds the instance locks and the control socket: the user's alone.
    fs::permissions(absolute / "run", fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) {
        return false;
    }
    RootState& state = State();
    std::lock_guard guard(state.lock);
    state.roots.push_back(std::move(absolute));
    state.current.store(&state.roots.back(), std::memory_order_release);
    return true;
}

const fs::path& Root() {
    const fs::path* current = State().current.load(std::memory_order_acquire);
    return current != nullptr ? *current : EmptyPath();
}

fs::path DefaultRoot() {
    // XDG asks that a relative value be ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return fs::path(data) / "vantorel" / "device";
    }
    return HomeDirectory() / ".local" / "share" / "vantorel" / "device";
}

std::optional<fs::path> MapPath(std::u16string_view devicePath) {
    const fs::path& root = Root();
    if (root.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> utf8 = handset::utf8::StrictUtf8FromUtf16(devicePath);
    if (!utf8) {
        return std::nullopt;
    }
    // The check is lexical: every component must name an entry inside its parent.
    // A symbolic link planted inside fs/ could still point elsewhere; fs/ belongs to
    // the device's owner, who could read the target anyway.
    fs::path mapped = root / "fs";
    std::string_view rest = *utf8;
    while (!rest.empty()) {
        size_t end = rest.find_first_of("\\/");
        std::string_view component = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (component.empty()) {
            continue;
        }
        if (component == "." || component == ".." ||
            component.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos) {
            return std::nullopt;
        }
        mapped /= component;
    }
    return mapped;
}

} // namespace handset::device
