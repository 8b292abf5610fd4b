/*
 * Works out whether the program is still busy. A registered thread that is not waiting for a
 * message gives one reason, and registered source callbacks may add others, so an empty list means
 * that nothing reported work. All of this lives in one registry guarded by its mutex, but
 * callbacks run with the mutex released. Changed tells the listener that the answer may be
 * different now.
 */
#include "handset/activity.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace handset::activity {
namespace {

struct Registry {
    std::mutex lock;
    std::map<DWORD, bool> programThreads; // id -> waiting for a message
    std::map<int, std::shared_ptr<Source>> sources;
    int nextSource = 1;
    std::function<void()> listener;
};

Registry& R() {
    static Registry* registry = new Registry; // threads may still report during exit
    return *registry;
}

std::string ThreadName(DWORD id) {
    char text[32];
    std::snprintf(text, sizeof text, "thread %#x", static_cast<unsigned>(id));
    return text;
}

} // namespace

int AddSource(Source source) {
    std::lock_guard guard(R().lock);
    const int id = R().nextSource++;
    R().sources.emplace(id, std::make_shared<Source>(std::move(source)));
    return id;
}

// A BusyReasons call that has already copied the pointer can still run the source after this
// returns, so whatever the source captures must outlive that call.
void RemoveSource(int id) {
    std::lock_guard guard(R().lock);
    R().sources.erase(id);
}

void Changed() {
    std::function<void()> listener;
    {
        // The copy lets the listener call back into this module, for example BusyReasons, without
        // locking the non-recursive mutex twice.
        std::lock_guard guard(R().lock);
        listener = R().listener;
    }
    if (listener) {
        listener();
    }
}

void SetChangeListener(std::function<void()> listener) {
    std::lock_guard guard(R().lock);
    R().listener = std::move(listener);
}

void ProgramThreadStarted(DWORD threadId) {
    std::lock_guard guard(R().lock);
    // A new thread counts as busy until it first reports that it is waiting.
    R().programThreads[threadId] = false;
}

void ProgramThreadEnded(DWORD threadId) {
    {
        std::lock_guard guard(R().lock);
        R().programThreads.erase(threadId);
    }
    Changed();
}

bool IsProgramThread(DWORD threadId) {
    std::lock_guard guard(R().lock);
    return R().programThreads.contains(threadId);
}

// Calls from threads that are not registered are ignored.
void WaitingForMessage(bool waiting) {
    const DWORD id = GetCurrentThreadId();
    std::lock_guard guard(R().lock);
    if (auto it = R().programThreads.find(id); it != R().programThreads.end()) {
        it->second = waiting;
    }
}

std::vector<std::string> BusyReasons() {
    std::vector<std::string> reasons;
    std::vector<std::shared_ptr<Source>> sources;
    {
        std::lock_guard guard(R().lock);
        for (const auto& [id, waiting] : R().programThreads) {
            if (!waiting) {
                reasons.push_back(ThreadName(id) + ": running, not waiting for a message");
            }
        }
        for (const auto& [id, source] : R().sources) {
            sources.push_back(source);
        }
    }
    // Outside the lock: a source takes its service's own lock.
    for (const auto& source : sources) {
        if (std::optional<std::string> reason = (*source)()) {
            reasons.push_back(std::move(*reason));
        }
    }
    return reasons;
}

} // namespace handset::activity
