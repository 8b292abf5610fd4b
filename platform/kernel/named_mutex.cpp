// Mutexes. A named mutex is device-wide: every process that holds the name keeps a
// shared flock on run/mutex-<name>; a creator is the first exactly when it can take
// that lock exclusively. The kernel drops the locks of a process that dies, so a
// killed handset never leaves the name behind. Lock files are left in place: the name
// exists while its file is locked, not while the file exists.
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "handset/device_root.h"
#include "handset/faults.h"
#include "kernel_object.h"

namespace handset::kernel {
namespace {

// Room for the file name within the host's 255-byte limit.
constexpr size_t kMaxEncodedName = 240;

int Flock(int fd, int operation) {
    int result;
    do {
        result = flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Letters, digits, '_' and '-' stand for themselves, every other code unit is %XXXX:
// the mapping is one to one and no name can reach a separator or "..".
std::string EncodeName(std::u16string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char16_t c : name) {
        bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                     (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            for (int shift = 12; shift >= 0; shift -= 4) {
                encoded += kHex[(c >> shift) & 0xF];
            }
        }
    }
    return encoded;
}

// Serialises the creation of named objects across the processes of one device, so that
// the test for other holders and the lock that follows it happen as one step.
class DeviceGate {
  public:
    explicit DeviceGate(const std::filesystem::path& file)
        : fd_(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (fd_ >= 0 && Flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~DeviceGate() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    DeviceGate(const DeviceGate&) = delete;
    DeviceGate& operator=(const DeviceGate&) = delete;

    bool IsHeld() const { return fd_ >= 0; }

  private:
    int fd_;
};

// With the gate held: leaves a shared lock on `fd` and tells whether no other process
// holds the name. A failed conversion to exclusive drops the lock, hence the second call.
bool HoldNameAlone(int fd, bool* alone) {
    if (Flock(fd, LOCK_EX | LOCK_NB) == 0) {
        *alone = true;
    } else if (errno == EWOULDBLOCK) {
        *alone = false;
    } else {
        return false;
    }
    return Flock(fd, LOCK_SH | LOCK_NB) == 0;
}

class MutexObject;

struct NameEntry {
    std::weak_ptr<MutexObject> object;
    uint64_t generation = 0;
    int fd = -1;
};

struct NameTable {
    std::mutex lock;
    std::map<std::u16string, NameEntry> names;
    uint64_t nextGeneration = 1;
};

NameTable& Names() {
    static NameTable* table = new NameTable;  // never destroyed, as the handle table
    return *table;
}

class MutexObject final : public KernelObject {
  public:
    MutexObject() = default;
    MutexObject(std::u16string name, uint64_t generation)
        : name_(std::move(name)), generation_(generation) {}

    // Gives up the name unless a new object of this process took it over meanwhile.
    ~MutexObject() override {
        if (name_.empty()) {
            return;
        }
        NameTable& table = Names();
        std::lock_guard guard(table.lock);
        auto it = table.names.find(name_);
        if (it != table.names.end() && it->second.generation == generation_) {
            close(it->second.fd);
            table.names.erase(it);
        }
    }

    void TakeOwnership() {
        std::lock_guard guard(lock_);
        owner_ = GetCurrentThreadId();
        recursion_ = 1;
    }

    DWORD Wait(DWORD milliseconds) override {
        DWORD self = GetCurrentThreadId();
        std::unique_lock guard(lock_);
        if (owner_ == self) {
            ++recursion_;
            return WAIT_OBJECT_0;
        }
        auto free = [this] { return owner_ == 0; };
        if (milliseconds == INFINITE) {
            released_.wait(guard, free);
        } else if (!released_.wait_for(guard, std::chrono::milliseconds(milliseconds), free)) {
            return WAIT_TIMEOUT;
        }
        owner_ = self;
        recursion_ = 1;
        return WAIT_OBJECT_0;
    }

    bool Release() {
        std::lock_guard guard(lock_);
        if (owner_ != GetCurrentThreadId()) {
            return false;
        }
        if (--recursion_ == 0) {
            owner_ = 0;
            released_.notify_one();
        }
        return true;
    }

  private:
    const std::u16string name_;
    const uint64_t generation_ = 0;
    std::mutex lock_;
    std::condition_variable released_;
    DWORD owner_ = 0;
    unsigned recursion_ = 0;
};

// Opens (or joins) the named mutex; null with the last error set on failure.
std::shared_ptr<MutexObject> OpenNamed(std::u16string_view name, bool* existed) {
    std::string encoded = EncodeName(name);
    if (encoded.size() > kMaxEncodedName) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    const std::filesystem::path& root = device::Root();
    if (root.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    NameTable& table = Names();
    std::lock_guard guard(table.lock);
    std::u16string key(name);
    auto it = table.names.find(key);
    if (it != table.names.end()) {
        if (auto object = it->second.object.lock()) {
            *existed = true;
            return object;
        }
    }
    DeviceGate gate(root / "run" / "objects.lock");
    if (!gate.IsHeld()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // An entry without a live object belongs to a mutex whose last handle is being
    // closed: its lock is still ours, so take it over rather than open a second one.
    int fd = it != table.names.end() ? it->second.fd : -1;
    bool reused = fd >= 0;
    if (!reused) {
        std::filesystem::path file = root / "run" / ("mutex-" + encoded);
        fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    bool alone = false;
    if (!HoldNameAlone(fd, &alone)) {
        close(fd);
        if (reused) {
            table.names.erase(it);
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    uint64_t generation = table.nextGeneration++;
    auto object = std::make_shared<MutexObject>(key, generation);
    NameEntry& entry = table.names[key];
    entry = {object, generation, fd};
    *existed = !alone;
    return object;
}

} // namespace
} // namespace handset::kernel

using handset::kernel::MutexObject;

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    if (auto fault = handset::faults::Check("CreateMutexW")) {
        handset::kernel::SetFaultError(*fault, ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::shared_ptr<MutexObject> object;
    bool existed = false;
    if (name == nullptr || name[0] == u'\0') {
        object = std::make_shared<MutexObject>();
    } else {
        object = handset::kernel::OpenNamed(name, &existed);
        if (!object) {
            return nullptr;
        }
    }
    // Only the creator's wish counts: joining an existing mutex never takes it.
    if (initialOwner && !existed) {
        object->TakeOwnership();
    }
    HANDLE handle = handset::kernel::InsertHandle(object);
    // Cleared on creation, since callers tell "created" from "joined" by the last error.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL WINAPI ReleaseMutex(HANDLE mutex) {
    auto object = handset::kernel::ReferenceAs<MutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->Release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
