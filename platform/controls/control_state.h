// Where each control keeps its state: a table keyed by the control's window.
//
// The UI dump reads the controls from another thread, so a control changes its state
// only while it holds StateLock(); its own thread may read without it. Nothing that
// sends a message or takes the window system's lock runs under StateLock().
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace handset::controls {

std::mutex& StateMutex();

using StateLock = std::lock_guard<std::mutex>;

template <typename State> class StateTable {
  public:
    State* Add(HWND window, std::unique_ptr<State> state) {
        StateLock lock(StateMutex());
        State* added = state.get();
        states_[window] = std::move(state);
        changes_.fetch_add(1, std::memory_order_release);
        return added;
    }

    void Remove(HWND window) {
        std::unique_ptr<State> removed;
        StateLock lock(StateMutex());
        auto found = states_.find(window);
        if (found != states_.end()) {
            removed = std::move(found->second);
            states_.erase(found);
            changes_.fetch_add(1, std::memory_order_release);
        }
    }

    // The state of a live control, or null (before WM_CREATE, after WM_NCDESTROY). A
    // control looks its state up for every message it is sent, so the last state found on
    // each thread is kept until a state is added or removed.
    State* Find(HWND window) {
        LastFound& last = lastFound_;
        if (last.window == window && last.changes == changes_.load(std::memory_order_acquire)) {
            return last.state;
        }
        StateLock lock(StateMutex());
        State* found = FindLocked(window);
        last = {window, found, changes_.load(std::memory_order_relaxed)};
        return found;
    }

    // For readers on other threads, which hold StateLock() around the whole read.
    State* FindLocked(HWND window) {
        auto found = states_.find(window);
        return found == states_.end() ? nullptr : found->second.get();
    }

  private:
    struct LastFound {
        HWND window = nullptr;
        State* state = nullptr;
        uint64_t changes = 0;
    };

    std::unordered_map<HWND, std::unique_ptr<State>> states_;
    // Raised under the lock with every state added or removed.
    std::atomic<uint64_t> changes_{1};
    static thread_local LastFound lastFound_;
};

template <typename State>
thread_local typename StateTable<State>::LastFound StateTable<State>::lastFound_;

} // namespace handset::controls
