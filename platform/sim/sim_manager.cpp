#include "sim_manager.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "handset/activity.h"
#include "handset/device_root.h"
#include "handset/faults.h"
#include "handset/utf8.h"
#include "wakeup.h"

namespace handset::sim {
namespace {

// How often the thread looks at the change log without being woken: a wake-up datagram
// lost (its writer died right after committing) or no socket at all.
constexpr int kPollMs = 1000;
constexpr int kPollWithoutSocketMs = 50;
// Changes read from the log at once.
constexpr int kBatch = 256;

HSIM ToHandle(uintptr_t id) {
    return reinterpret_cast<HSIM>(id);
}

uintptr_t FromHandle(HSIM handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

void CopyText(const std::string& utf8, WCHAR* out, size_t capacity) {
    std::u16string text = utf8::Utf16FromUtf8(utf8);
    const size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), length * sizeof(WCHAR));
    out[length] = 0;
}

} // namespace

SimManager& SimManager::Instance() {
    static SimManager manager;
    return manager;
}

SimManager::SimManager() {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_[0] = wake_[1] = -1;
    }
    busySource_ = activity::AddSource([this] { return Busy(); });
}

SimManager::~SimManager() {
    activity::RemoveSource(busySource_);
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    Wake();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }
    for (int fd : wake_) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void SimManager::Wake() {
    if (wake_[1] >= 0) {
        const char byte = 0;
        (void)!write(wake_[1], &byte, 1);
    }
}

CardDatabase* SimManager::Card() {
    if (!card_) {
        const std::filesystem::path& root = device::Root();
        if (root.empty()) {
            return nullptr;
        }
        std::string error;
        card_ = CardDatabase::Open(root, &error);
    }
    return card_.get();
}

bool SimManager::IsOpen(HSIM handle) {
    std::lock_guard guard(lock_);
    return handles_.contains(FromHandle(handle));
}

bool SimManager::AnyNotifyingLocked() const {
    for (const auto& [id, handle] : handles_) {
        if (handle.notify) {
            return true;
        }
    }
    return false;
}

HRESULT SimManager::Open(DWORD flags, SIMCALLBACK callback, DWORD_PTR param, HSIM* handle) {
    const bool notify = (flags & SIM_INIT_SIMCARD_NOTIFICATIONS) != 0;
    if (handle == nullptr || (flags & ~SIM_INIT_SIMCARD_NOTIFICATIONS) != 0 ||
        (notify && callback == nullptr)) {
        return E_INVALIDARG;
    }
    // Held while the log's end is read, so that no change slips between that end and
    // the handle's registration: every change after it reaches the handle.
    std::lock_guard guard(lock_);
    int64_t head = 0;
    {
        std::lock_guard card(cardLock_);
        CardDatabase* db = Card();
        std::string error;
        std::optional<int64_t> last = db ? db->LastChange(&error) : std::nullopt;
        if (!last) {
            return SIM_E_SIMFAILURE;
        }
        head = *last;
    }
    if (notify && !AnyNotifyingLocked()) {
        // Nobody followed the log: start from now.
        cursor_ = head;
    }
    const uintptr_t id = nextHandle_++;
    handles_.emplace(id, Handle{notify, callback, param, head});
    if (notify && !running_) {
        StartThreadLocked();
    }
    *handle = ToHandle(id);
    return S_OK;
}

HRESULT SimManager::Close(HSIM handle) {
    std::unique_lock guard(lock_);
    const uintptr_t id = FromHandle(handle);
    if (handles_.erase(id) == 0) {
        return E_INVALIDARG;
    }
    // A callback of this handle that runs on the SIM thread ends before Close returns,
    // unless it is the caller itself.
    if (std::this_thread::get_id() != threadId_) {
        delivered_.wait(guard, [&] { return delivering_ != id; });
    }
    const bool last = handles_.empty();
    const bool quiet = !AnyNotifyingLocked();
    guard.unlock();
    if (quiet) {
        Wake(); // the thread ends when nobody listens
    }
    if (last) {
        std::lock_guard card(cardLock_);
        card_.reset();
    }
    activity::Changed();
    return S_OK;
}

HRESULT SimManager::Status(HSIM handle, DWORD storage, DWORD* used, DWORD* total) {
    if (!IsOpen(handle) || used == nullptr || total == nullptr) {
        return E_INVALIDARG;
    }
    if (storage != SIM_PBSTORAGE_SIM) {
        return SIM_E_INVALIDINDEX;
    }
    std::lock_guard card(cardLock_);
    CardDatabase* db = Card();
    std::string error;
    std::optional<int> count = db ? db->UsedCount(&error) : std::nullopt;
    std::optional<int> locations = db ? db->Locations(&error) : std::nullopt;
    if (!count || !locations) {
        return SIM_E_SIMFAILURE;
    }
    *used = static_cast<DWORD>(*count);
    *total = static_cast<DWORD>(*locations);
    return S_OK;
}

HRESULT SimManager::Read(HSIM handle, DWORD storage, DWORD index, SIMPHONEBOOKENTRY* entry) {
    if (!IsOpen(handle) || entry == nullptr ||
        (entry->cbSize != 0 && entry->cbSize != sizeof(SIMPHONEBOOKENTRY))) {
        return E_INVALIDARG;
    }
    if (storage != SIM_PBSTORAGE_SIM) {
        return SIM_E_INVALIDINDEX;
    }
    std::lock_guard card(cardLock_);
    CardDatabase* db = Card();
    std::string error;
    int locations = 0;
    std::optional<SimEntry> stored;
    if (db == nullptr || !db->Read(index, &locations, &stored, &error)) {
        return SIM_E_SIMFAILURE;
    }
    if (index < 1 || index > static_cast<DWORD>(locations)) {
        return SIM_E_INVALIDINDEX;
    }
    if (!stored) {
        return SIM_E_NOTFOUND;
    }
    entry->cbSize = sizeof(SIMPHONEBOOKENTRY);
    entry->dwParams = SIM_PARAM_PBE_ALL;
    CopyText(stored->number, entry->lpszAddress, MAX_LENGTH_ADDRESS);
    CopyText(stored->name, entry->lpszText, MAX_LENGTH_PHONEBOOKENTRYTEXT);
    return S_OK;
}

std::optional<std::string> SimManager::Busy() {
    int64_t cursor;
    {
        std::lock_guard guard(lock_);
        if (delivering_ != 0) {
            return "SIM Manager: a notification is being handled";
        }
        if (!AnyNotifyingLocked()) {
            return std::nullopt;
        }
        cursor = cursor_;
    }
    std::lock_guard card(cardLock_);
    CardDatabase* db = Card();
    std::string error;
    std::optional<int64_t> head = db ? db->LastChange(&error) : std::nullopt;
    if (head && *head > cursor) {
        return "SIM Manager: " + std::to_string(*head - cursor) +
               " change(s) of the SIM card not announced yet";
    }
    return std::nullopt;
}

void SimManager::StartThreadLocked() {
    if (thread_.joinable()) {
        // The previous thread has seen that nobody listens and is on its way out.
        thread_.join();
    }
    running_ = true;
    stop_ = false;
    thread_ = std::thread([this] { Follow(); });
    threadId_ = thread_.get_id();
}

void SimManager::Follow() {
    WakeListener listener(device::Root());
    for (;;) {
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {listener.fd(), POLLIN, 0}};
        poll(fds, listener.fd() >= 0 ? 2 : 1, listener.fd() >= 0 ? kPollMs : kPollWithoutSocketMs);
        char buffer[64];
        while (wake_[0] >= 0 && read(wake_[0], buffer, sizeof buffer) > 0) {
        }
        listener.Drain();
        {
            std::lock_guard guard(lock_);
            if (stop_ || !AnyNotifyingLocked()) {
                running_ = false;
                break;
            }
        }
        DeliverPending();
    }
    activity::Changed();
}

bool SimManager::DeliverPending() {
    for (;;) {
        int64_t cursor;
        {
            std::lock_guard guard(lock_);
            cursor = cursor_;
        }
        std::optional<std::vector<Change>> changes;
        {
            std::lock_guard card(cardLock_);
            CardDatabase* db = Card();
            std::string error;
            changes = db ? db->ChangesAfter(cursor, kBatch, &error) : std::nullopt;
        }
        if (!changes) {
            return false;
        }
        if (!changes->empty() && changes->front().seq != cursor + 1) {
            std::optional<int64_t> first;
            {
                std::lock_guard card(cardLock_);
                std::string error;
                CardDatabase* db = Card();
                first = db ? db->FirstChange(&error) : std::nullopt;
            }
            if (!first) {
                return false;
            }
            // The log was trimmed past the cursor while this process was stalled: what it
            // lost cannot be announced, so the card is announced whole.
            if (*first > cursor + 1) {
                if (!ReadCardAgain()) {
                    return false;
                }
                continue;
            }
        }
        for (const Change& change : *changes) {
            Announce(change);
        }
        activity::Changed();
        if (changes->size() < static_cast<size_t>(kBatch)) {
            return true;
        }
    }
}

void SimManager::Announce(const Change& change) {
    const SIMPBECHANGE data{static_cast<DWORD>(change.location), SIM_PBSTORAGE_SIM};
    std::unique_lock guard(lock_);
    // Handles opened after the change are skipped; a handle closed meanwhile is gone from
    // the map, and one opened meanwhile comes after the last.
    for (auto it = handles_.begin(); it != handles_.end();) {
        const uintptr_t id = it->first;
        const Handle handle = it->second;
        if (!handle.notify || handle.after >= change.seq || stop_) {
            ++it;
            continue;
        }
        delivering_ = id;
        guard.unlock();
        handle.callback(static_cast<DWORD>(change.code), &data, sizeof data, handle.param);
        guard.lock();
        delivering_ = 0;
        delivered_.notify_all();
        it = handles_.upper_bound(id);
    }
    cursor_ = std::max(cursor_, change.seq);
}

bool SimManager::ReadCardAgain() {
    std::vector<SimEntry> entries;
    int locations = 0;
    int64_t last = 0;
    {
        std::lock_guard card(cardLock_);
        CardDatabase* db = Card();
        std::string error;
        if (db == nullptr || !db->Snapshot(&entries, &locations, &last, &error)) {
            return false;
        }
    }
    size_t next = 0; // entries are by location, ascending
    for (int location = 1; location <= locations; ++location) {
        const bool used = next < entries.size() && entries[next].location == location;
        next += used ? 1 : 0;
        Announce(Change{last, used ? kStored : kDeleted, location});
    }
    std::lock_guard guard(lock_);
    cursor_ = std::max(cursor_, last);
    return true;
}

} // namespace handset::sim

using handset::sim::SimManager;

namespace {

// S_OK when no rule fires; otherwise the rule's result, or the card's failure.
HRESULT FaultResult(std::string_view name, std::string_view qualifier = {}) {
    return handset::faults::CheckHResult(name, qualifier, SIM_E_SIMFAILURE);
}

} // namespace

HRESULT SimInitialize(DWORD dwFlags, SIMCALLBACK lpfnCallBack, DWORD_PTR dwParam, LPHSIM lphSim) {
    if (HRESULT fault = FaultResult("SimInitialize"); FAILED(fault)) {
        return fault;
    }
    return SimManager::Instance().Open(dwFlags, lpfnCallBack, dwParam, lphSim);
}

HRESULT SimDeinitialize(HSIM hSim) {
    if (HRESULT fault = FaultResult("SimDeinitialize"); FAILED(fault)) {
        return fault;
    }
    return SimManager::Instance().Close(hSim);
}

HRESULT SimGetPhonebookStatus(HSIM hSim, DWORD dwLocation, LPDWORD lpdwUsed, LPDWORD lpdwTotal) {
    if (HRESULT fault = FaultResult("SimGetPhonebookStatus"); FAILED(fault)) {
        return fault;
    }
    return SimManager::Instance().Status(hSim, dwLocation, lpdwUsed, lpdwTotal);
}

HRESULT SimReadPhonebookEntry(HSIM hSim, DWORD dwLocation, DWORD dwIndex,
                              LPSIMPHONEBOOKENTRY lpPhonebookEntry) {
    if (HRESULT fault = FaultResult("SimReadPhonebookEntry", std::to_string(dwIndex));
        FAILED(fault)) {
        return fault;
    }
    return SimManager::Instance().Read(hSim, dwLocation, dwIndex, lpPhonebookEntry);
}
