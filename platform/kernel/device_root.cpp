// The current device root and the mapping of handset paths into its fs/.
#include "handset/device_root.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "handset/utf8.h"

namespace handset::device {
namespace {

namespace fs = std::filesystem;

// Links followed on the way to one file, as many as the host allows.
constexpr int kMaxLinks = 40;

struct Device {
    fs::path root;  // absolute, as given
    fs::path files; // fs/ with every link resolved: what a mapped path must stay inside
};

// Root() hands out a reference, so every root ever set stays alive; a process sets
// one or two.
struct RootState {
    std::mutex lock;
    std::deque<Device> devices;
    std::atomic<const Device*> current{nullptr};
};

RootState& State() {
    static RootState* state = new RootState; // outlives exit, as Root()'s references do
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

std::string ErrnoText(const fs::path& path) {
    return path.string() + ": " + std::strerror(errno);
}

// Makes `name` in the directory `parentFd` with mode 0700, or checks the one there:
// it must be a directory of this user and not a link, which is never followed (a link
// to a shared directory would otherwise get that directory's mode changed).
bool PrivateDirectory(int parentFd, const fs::path& path, std::string* why) {
    const std::string leaf = path.filename().string();
    const char* name = leaf.c_str();
    if (mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) {
        *why = ErrnoText(path);
        return false;
    }
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat status;
        bool link =
            fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
        *why = link ? path.string() + " is a link; the device's directories must be its own"
                    : ErrnoText(path);
        return false;
    }
    struct stat status;
    bool ok = fstat(fd, &status) == 0;
    if (!ok) {
        *why = ErrnoText(path);
    } else if (status.st_uid != geteuid()) {
        *why = path.string() + " belongs to another user";
        ok = false;
    } else if ((status.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
        *why = ErrnoText(path);
        ok = false;
    }
    close(fd);
    return ok;
}

// A directory the device makes only when it needs it (pending/): when it is there, it
// must be a directory of this user and not a link.
bool ExistingPrivateDirectory(int parentFd, const fs::path& path, std::string* why) {
    struct stat status;
    if (fstatat(parentFd, path.filename().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        *why = ErrnoText(path);
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        *why = path.string() + " is a link; the device's directories must be its own";
    } else if (!S_ISDIR(status.st_mode)) {
        *why = path.string() + " is not a directory";
    } else if (status.st_uid != geteuid()) {
        *why = path.string() + " belongs to another user";
    } else {
        return true;
    }
    return false;
}

// A root made now, or one still empty, is a new device: the user's alone. An existing
// directory that holds anything keeps its mode.
bool MakeRoot(const fs::path& root, std::string* why) {
    std::error_code error;
    fs::create_directories(root.parent_path(), error);
    if (mkdir(root.c_str(), 0700) == 0) {
        return true;
    }
    if (errno != EEXIST || !fs::is_directory(root, error)) {
        *why = errno == EEXIST ? root.string() + " is not a directory" : ErrnoText(root);
        return false;
    }
    if (fs::directory_iterator(root, error) == fs::directory_iterator() && !error &&
        chmod(root.c_str(), 0700) != 0) {
        *why = ErrnoText(root);
        return false;
    }
    return true;
}

// The root and its two directories, checked; fills `device`.
bool MakeDevice(const fs::path& root, Device* device, std::string* why) {
    if (!MakeRoot(root, why)) {
        return false;
    }
    int rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        *why = ErrnoText(root);
        return false;
    }
    bool made = PrivateDirectory(rootFd, root / "fs", why) &&
                PrivateDirectory(rootFd, root / "run", why) &&
                ExistingPrivateDirectory(rootFd, root / "pending", why);
    close(rootFd);
    if (!made) {
        return false;
    }
    std::error_code error;
    device->root = root;
    device->files = fs::canonical(root / "fs", error);
    if (error) {
        *why = (root / "fs").string() + ": " + error.message();
        return false;
    }
    return true;
}

} // namespace

bool SetRoot(const fs::path& root, std::string* error) {
    std::string why;
    std::error_code failure;
    fs::path absolute = fs::absolute(root, failure).lexically_normal();
    if (!failure && !absolute.has_filename()) {
        absolute = absolute.parent_path(); // "dir/" names dir
    }
    Device device;
    if (failure) {
        why = root.string() + ": " + failure.message();
    } else if (!handset::utf8::StrictUtf16FromUtf8(absolute.native())) {
        // The device's paths go into its settings, the network's entries and messages,
        // which hold UTF-8 text only.
        why = handset::utf8::EscapeControls(absolute.native()) +
              ": not valid UTF-8, as a device root's path must be";
    } else if (MakeDevice(absolute, &device, &why)) {
        RootState& state = State();
        std::lock_guard guard(state.lock);
        state.devices.push_back(std::move(device));
        state.current.store(&state.devices.back(), std::memory_order_release);
        return true;
    }
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

const fs::path& Root() {
    const Device* current = State().current.load(std::memory_order_acquire);
    return current != nullptr ? current->root : EmptyPath();
}

fs::path DefaultRoot() {
    // XDG asks that a relative value be ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return fs::path(data) / "vantorel" / "device";
    }
    return HomeDirectory() / ".local" / "share" / "vantorel" / "device";
}

namespace {

// Walks `components` from fs/, resolving each link met on the way the way the host
// would, but refusing every step that leaves fs/. A component that does not exist ends
// the resolution: the rest is appended as it stands.
std::optional<fs::path> Resolve(const fs::path& files, std::deque<std::string> components,
                                LastLink last) {
    fs::path current = files;
    int links = 0;
    bool missing = false;
    while (!components.empty()) {
        std::string component = std::move(components.front());
        components.pop_front();
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            // Only a link's target can say "..": a handset path never does.
            if (current == files) {
                errno = EACCES;
                return std::nullopt;
            }
            current = current.parent_path();
            continue;
        }
        fs::path next = current / component;
        bool link = false;
        if (!missing && !(components.empty() && last == LastLink::Keep)) {
            struct stat status;
            // Whatever cannot be looked at is left to the call that uses the path.
            missing = lstat(next.c_str(), &status) != 0;
            link = !missing && S_ISLNK(status.st_mode);
        }
        if (!link) {
            current = std::move(next);
            continue;
        }
        if (++links > kMaxLinks) {
            errno = ELOOP;
            return std::nullopt;
        }
        std::error_code error;
        fs::path target = fs::read_symlink(next, error);
        if (error) {
            errno = error.value();
            return std::nullopt;
        }
        if (target.is_absolute()) {
            // Inside fs/ only when spelled from fs/'s own resolved path.
            fs::path relative = target.lexically_normal().lexically_relative(files);
            if (relative.empty() || *relative.begin() == "..") {
                errno = EACCES;
                return std::nullopt;
            }
            current = files;
            target = relative;
        }
        std::vector<std::string> parts;
        for (const fs::path& part : target) {
            parts.push_back(part.string());
        }
        components.insert(components.begin(), parts.begin(), parts.end());
    }
    return current;
}

} // namespace

std::optional<fs::path> MapPath(std::u16string_view devicePath, LastLink last) {
    const Device* device = State().current.load(std::memory_order_acquire);
    if (device == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> utf8 = handset::utf8::StrictUtf8FromUtf16(devicePath);
    if (!utf8) {
        return std::nullopt;
    }
    std::deque<std::string> components;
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
        components.emplace_back(component);
    }
    return Resolve(device->files, std::move(components), last);
}

std::optional<fs::path> DeviceDatabaseFile(const fs::path& root, std::string_view name,
                                           std::string* error) {
    fs::path file = root / name;
    for (;;) {
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return file;
        }
        if (errno != EEXIST) {
            *error = ErrnoText(file);
            return std::nullopt;
        }
        struct stat status;
        if (lstat(file.c_str(), &status) != 0) {
            if (errno == ENOENT) {
                continue; // removed in between: make it again
            }
            *error = ErrnoText(file);
            return std::nullopt;
        }
        if (S_ISLNK(status.st_mode)) {
            *error = file.string() + " is a link; the device's databases must be its own files";
            return std::nullopt;
        }
        if (!S_ISREG(status.st_mode)) {
            *error = file.string() + " is not a regular file";
            return std::nullopt;
        }
        return file;
    }
}

} // namespace handset::device
