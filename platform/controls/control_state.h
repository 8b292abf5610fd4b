// Where each control keeps its state: a table keyed by the control's window.
//
// The UI dump reads the controls from another thread, so a control changes its state
// only while it holds StateLock(); its own thread may read without it. Nothing that
// sends a message or takes the window system's lock runs under StateLock().
#pragma once

#include <windows.h>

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
        return added;
    }

    void Remove(HWND window) {
        std::unique_ptr<State> removed;
        StateLock lock(StateMutex());
        auto found = states_.find(window);
        if (found != states_.end()) {
            removed = std::move(found->second);
            states_.erase(found);
        }
    }

    // The state of a live control, or null (before WM_CREATE, after WM_NCDESTROY).
    State* Find(HWND window) {
        StateLock lock(StateMutex());
        return FindLocked(window);
    }

    // For readers on other threads, which hold StateLock() around the whole read.
    State* FindLocked(HWND window) {
        auto found = states_.find(window);
        return found == states_.end() ? nullptr : found->second.get();
    }

  private:
    std::unordered_map<HWND, std::unique_ptr<State>> states_;
};

} // namespace handset::controls
