#include "sim_manager.h"

#include <algorithm>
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
// Without a socket, polling is the only way to hear of changes to the card, hence the much shorter
// wait.
constexpr int kPollWithoutSocketMs = 50;
// Changes read from the log at once.
constexpr int kBatch = 256;

// A handle is a key of the handle map in the shape of a pointer. It is not dereferenced here, so
// an unknown one just fails the lookup.
HSIM ToHandle(uintptr_t id) {
    return reinterpret_cast<HSIM>(id);
}

uintptr_t FromHandle(HSIM handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

} // namespace

SimManager& SimManager::Instance() {
    static SimManager manager;
    return manager;
}

SimManager::SimManager() {
    // Non-blocking at both ends, so that Wake cannot stall on a full pipe and Follow can read
    // until nothing is left. If no pipe can be made, poll ignores the -1 and the thread notices a
    // stop at its next timeout.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_[0] = wake_[1] = -1;
    }
    busySource_ = activity::AddSource([this] { return Busy(); });
}

SimManager::~SimManager() {
    // Goes first because the registered function holds this.
    activity::RemoveSource(busySource_);
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    Wake();
    if (thread_.joinable()) {
        // The destructor runs on the SIM thread itself when a callback ends the process through
        // exit. A thread cannot join itself, so it is detached.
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

// The byte only makes the pipe readable. A write that fails because the pipe is full loses
// nothing, as the thread has a wake-up waiting already.
void SimManager::Wake() {
    if (wake_[1] >= 0) {
        const char byte = 0;
        (void)!write(wake_[1], &byte, 1);
    }
}

// Opens the connection on first use and again after Close has dropped it. A failed attempt leaves
// card_ null, so the next call tries once more.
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

// The answer can be outdated once the lock is released. Status and Read can live with that, since
// they go on to use the card and not the handle's entry.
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
    // While others listen the cursor stays put, as they may still be owed older changes. With
    // cursor 5 and head 8, the thread still brings 6 to 8 to the earlier handles, while the new
    // one, registered with 8, starts at 9.
    if (notify && !AnyNotifyingLocked()) {
        // Nobody followed the log: start from now.
        cursor_ = head;
    }
    // Ids start at 1 and only grow. That leaves 0 to mean "no callback running" in delivering_,
    // and lets DeliverPending resume its walk by id.
    const uintptr_t id = nextHandle_++;
    handles_.emplace(id, Handle{notify, callback, param, head});
    // Follow clears running_ under lock_ in the same step in which it decides to end. So either
    // the present thread sees the new handle or a new thread is started here.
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
    if (quiet) {
        DropCopyLocked();
    } else {
        PublishLocked(); // without the handle closed
    }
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
    // The outputs are written only when both numbers were read, so on failure the caller's
    // variables keep their values.
    if (!count || !locations) {
        return SIM_E_SIMFAILURE;
    }
    *used = static_cast<DWORD>(*count);
    *total = static_cast<DWORD>(*locations);
    return S_OK;
}

HRESULT SimManager::Read(HSIM handle, DWORD storage, DWORD index, SIMPHONEBOOKENTRY* entry) {
    if (entry == nullptr || (entry->cbSize != 0 && entry->cbSize != sizeof(SIMPHONEBOOKENTRY))) {
        return E_INVALIDARG;
    }
    if (storage == SIM_PBSTORAGE_SIM) {
        if (std::optional<HRESULT> read = ReadPublished(handle, index, entry)) {
            return *read;
        }
    }
    {
        std::lock_guard guard(lock_);
        auto it = handles_.find(FromHandle(handle));
        if (it == handles_.end()) {
            return E_INVALIDARG;
        }
        if (storage != SIM_PBSTORAGE_SIM) {
            return SIM_E_INVALIDINDEX;
        }
        // A read from the copy is a read made when the copy was taken: sound for a handle
        // that hears of every change after it, never for one that hears of none.
        if (it->second.notify) {
            if (std::optional<HRESULT> read = ReadCopyLocked(it->second.after, index, entry)) {
                return *read;
            }
        }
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
    return stored ? AnswerEntry(*stored, entry) : SIM_E_NOTFOUND;
}

std::optional<HRESULT> SimManager::ReadPublished(HSIM handle, DWORD index,
                                                 SIMPHONEBOOKENTRY* entry) const {
    return publishedCard.Read([&](const PublishedCard* published) -> std::optional<HRESULT> {
        if (published == nullptr || !published->Answers(handle) ||
            !published->copy->OnCard(index)) {
            return std::nullopt;
        }
        const CardCopy& copy = *published->copy;
        return copy.Holds(index) ? AnswerEntry(copy.At(index), entry) : SIM_E_NOTFOUND;
    });
}

std::optional<HRESULT> SimManager::ReadCopyLocked(int64_t after, DWORD index,
                                                  SIMPHONEBOOKENTRY* entry) {
    // Changes up to `after` are not announced to the handle: the copy must hold them.
    if (copy_ && copy_->seq < after) {
        DropCopyLocked();
    }
    if (!copy_) {
        // Taken under lock_, so no change it lacks can have been announced already: every
        // change after copy.seq reaches the listening handles after this read.
        std::vector<SimEntry> entries;
        int locations = 0;
        int64_t seq = 0;
        if (!ReadSnapshot(&entries, &locations, &seq)) {
            return SIM_E_SIMFAILURE;
        }
        copy_ = std::make_shared<const CardCopy>(seq, locations, std::move(entries));
    }
    if (!copy_->OnCard(index)) {
        return std::nullopt;
    }
    // This handle's next reads need no lock.
    PublishLocked();
    return copy_->Holds(index) ? AnswerEntry(copy_->At(index), entry) : SIM_E_NOTFOUND;
}

bool SimManager::ReadSnapshot(std::vector<SimEntry>* entries, int* locations, int64_t* last) {
    std::lock_guard card(cardLock_);
    CardDatabase* db = Card();
    std::string error;
    return db != nullptr && db->Snapshot(entries, locations, last, &error);
}

void SimManager::PublishLocked() {
    if (!copy_) {
        publishedCard.Publish(nullptr);
        return;
    }
    auto next = std::make_unique<PublishedCard>();
    next->copy = copy_;
    for (const auto& [id, handle] : handles_) {
        if (handle.notify && handle.after <= copy_->seq) {
            next->handles.push_back(ToHandle(id));
        }
    }
    publishedCard.Publish(std::move(next));
}

void SimManager::DropCopyLocked() {
    copy_.reset();
    publishedCard.Publish(nullptr);
}

// Cursor 5 and head 8 are reported as 3 changes. A card that cannot be read does not count as
// busy, otherwise it could keep the handset busy for good.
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
    // Set while the caller still holds lock_, which the new thread needs before its first
    // callback. A callback that calls Close therefore finds its own thread's id here.
    threadId_ = thread_.get_id();
}

void SimManager::Follow() {
    WakeListener listener(device::Root());
    for (;;) {
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {listener.fd(), POLLIN, 0}};
        poll(fds, listener.fd() >= 0 ? 2 : 1, listener.fd() >= 0 ? kPollMs : kPollWithoutSocketMs);
        char buffer[64];
        // Pipe and socket are emptied before the handles and the log are looked at. A wake-up that
        // comes later stays pending and ends the next poll at once; emptied afterwards, it could
        // be swallowed with its change unread.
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
        // The result is not needed: after a failed read the cursor has not moved, so the next
        // round asks for the same changes.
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
    // From here on a read must see the change.
    if (copy_ && copy_->seq < change.seq) {
        DropCopyLocked();
    }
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
    if (!ReadSnapshot(&entries, &locations, &last)) {
        return false;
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

// A read that the published card does not answer as empty, after the fault rules. Out of
// the way of the empty reads, which are most of those the phone book makes.
[[gnu::noinline]] HRESULT CheckedRead(HSIM sim, DWORD storage, DWORD index,
                                      LPSIMPHONEBOOKENTRY entry) {
    // The qualifier is made only for a registry in use.
    if (handset::faults::Watching()) {
        if (HRESULT fault = FaultResult("SimReadPhonebookEntry", std::to_string(index));
            FAILED(fault)) {
            return fault;
        }
    }
    return SimManager::Instance().Read(sim, storage, index, entry);
}

} // namespace

HRESULT SimInitialize(DWORD dwFlags, SIMCALLBACK lpfnCallBack, DWORD_PTR dwParam, LPHSIM lphSim) {
    if (HRESULT fault = FaultResult("SimInitialize"); FAILED(fault)) {
        return fault;
    }
    return SimManager::Instance().Open(dwFlags, lpfnCallBack, dwParam, lphSim);
}

// When a fault fires, the handle stays open and can be closed by a later call.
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
    if (!handset::faults::Watching() &&
        handset::sim::PublishedEmpty(hSim, dwLocation, dwIndex, lpPhonebookEntry)) {
        return SIM_E_NOTFOUND;
    }
    return CheckedRead(hSim, dwLocation, dwIndex, lpPhonebookEntry);
}
