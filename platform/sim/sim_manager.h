// The SIM Manager of this process: its open handles, the card connection they share and
// the thread that follows the card's change log and calls the registered callbacks.
#pragma once

#include <simmgr.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "card_copy.h"
#include "card_database.h"

namespace handset::sim {

class WakeListener;

class SimManager {
  public:
    static SimManager& Instance();
    ~SimManager();

    HRESULT Open(DWORD flags, SIMCALLBACK callback, DWORD_PTR param, HSIM* handle);
    HRESULT Close(HSIM handle);
    HRESULT Status(HSIM handle, DWORD storage, DWORD* used, DWORD* total);
    HRESULT Read(HSIM handle, DWORD storage, DWORD index, SIMPHONEBOOKENTRY* entry);

    // Why the SIM Manager keeps the handset busy: changes not yet delivered to the
    // handles that wait for them, or a callback running now.
    std::optional<std::string> Busy();

  private:
    struct Handle {
        bool notify = false;
        SIMCALLBACK callback = nullptr;
        DWORD_PTR param = 0;
        int64_t after = 0; // changes up to this seq came before the handle
    };

    SimManager();
    bool IsOpen(HSIM handle);
    // The answer of Read from the published copy of the card (publishedCard), without a
    // lock; empty when the handle is not answered from it.
    std::optional<HRESULT> ReadPublished(HSIM handle, DWORD index, SIMPHONEBOOKENTRY* entry) const;
    // The answer of Read for a handle that hears of the changes after `after`, from the
    // copy of the card (taken first if need be); the caller holds lock_. Empty when the
    // card must be read itself: the index lies beyond the copy's locations, whose count
    // changes without notice.
    std::optional<HRESULT> ReadCopyLocked(int64_t after, DWORD index, SIMPHONEBOOKENTRY* entry);
    // Publishes the copy for the listening handles it may answer, or nothing without a
    // copy; the caller holds lock_.
    void PublishLocked();
    // Drops the copy once a change after it is announced or nobody listens any more.
    void DropCopyLocked();
    // The card connection, opened with the first handle; the caller holds cardLock_.
    CardDatabase* Card();
    // Every entry (by location, ascending), the card's locations and its last change, read
    // in one snapshot under cardLock_; false when the card cannot be read.
    bool ReadSnapshot(std::vector<SimEntry>* entries, int* locations, int64_t* last);
    void StartThreadLocked();
    void Wake();
    void Follow();
    // Delivers the changes logged since the cursor; false when the card cannot be read.
    bool DeliverPending();
    // Calls the callbacks of the handles that came before `change.seq`.
    void Announce(const Change& change);
    // After the log lost changes the handles never heard of: every location as the card
    // holds it now, stored or deleted, and the cursor at the change that made it so.
    bool ReadCardAgain();
    bool AnyNotifyingLocked() const;

    std::mutex lock_; // handles, cursor, delivery state
    std::condition_variable delivered_;
    std::map<uintptr_t, Handle> handles_; // in the order they were opened
    uintptr_t nextHandle_ = 1;
    int64_t cursor_ = 0;       // the last change the thread has handled
    uintptr_t delivering_ = 0; // the handle whose callback runs now
    std::thread thread_;
    std::thread::id threadId_;
    bool running_ = false;
    bool stop_ = false;
    int wake_[2] = {-1, -1}; // wakes the thread from within the process
    int busySource_ = 0;
    // The card as one read saw it: what a handle that hears of every later change may be
    // answered from, so that reading the card location by location costs one query.
    // Dropped when a change after it is announced or nobody listens any more.
    std::shared_ptr<const CardCopy> copy_;

    std::mutex cardLock_;
    std::unique_ptr<CardDatabase> card_;
};

} // namespace handset::sim
