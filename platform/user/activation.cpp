// Focus, activation and the foreground window.
//
// Focus and activation belong to a thread. The foreground window is the one window of the
// device that keypad input goes to; it follows the active window of its thread.
#include "window_state.h"

#include <algorithm>

#include "handset/remote_windows.h"

namespace handset::user {

namespace {

// Owned windows stay in front of their owner.
void CollectOwned(HWND owner, std::vector<HWND>& group) {
    for (HWND top : S().topLevels) {
        Window* window = Find(top);
        // Works down through windows owned by owned windows. The search in the group prevents
        // duplicates and would also end the recursion if owners formed a ring.
        if (window->owner == owner && std::find(group.begin(), group.end(), top) == group.end()) {
            group.push_back(top);
            CollectOwned(top, group);
        }
    }
}

// Moves the window and the windows it owns to the front, keeping their order among
// themselves; answers the group front first.
std::vector<HWND> BringGroupToFront(HWND hwnd) {
    std::vector<HWND> group{hwnd};
    CollectOwned(hwnd, group);
    auto& tops = S().topLevels;
    // Example: the order is A, B, C, D from the front, and B owns D. Raising B collects B and D,
    // puts B behind D, and leaves D, B, A, C.
    std::vector<HWND> ordered;
    for (HWND top : tops) {
        if (std::find(group.begin(), group.end(), top) != group.end()) {
            ordered.push_back(top);
        }
    }
    // The owner goes behind everything it owns.
    ordered.erase(std::remove(ordered.begin(), ordered.end(), hwnd), ordered.end());
    ordered.push_back(hwnd);
    std::vector<HWND> rest;
    for (HWND top : tops) {
        if (std::find(group.begin(), group.end(), top) == group.end()) {
            rest.push_back(top);
        }
    }
    tops = ordered;
    tops.insert(tops.end(), rest.begin(), rest.end());
    return ordered;
}

// Accepts null, so that callers can pass the result of Find directly.
bool CanActivate(const Window* window) {
    return window && (window->style & WS_VISIBLE) && !(window->style & WS_DISABLED) &&
           !(window->exStyle & WS_EX_NOACTIVATE) && !window->destroying;
}

// Puts the task among the thread's sent messages and returns without waiting for it. Both callers
// hold S().lock while they queue it.
void RunOnThread(const std::shared_ptr<ThreadQueue>& queue, std::function<void()> task) {
    auto item = std::make_shared<SentMessage>();
    item->task = std::move(task);
    queue->sent.push_back(item);
    WakeThread(*queue);
}

} // namespace

// Makes the top-level window of hwnd the active one of the calling thread; null leaves the thread
// without one. The state changes under the lock, the messages go out without it, and then the
// state is read again, because the handlers may have changed it. Returns the window active before,
// so null can mean either a failure or that there was none.
HWND SetActiveInternal(HWND hwnd, bool focusAfter) {
    auto queue = CurrentQueue();
    HWND old;
    {
        Lock lock(S().lock);
        State& s = S();
        Window* window = nullptr;
        if (hwnd) {
            window = FindTopLevel(Find(hwnd));
            if (!window) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (window->thread != queue) {
                SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
                return nullptr;
            }
            hwnd = window->handle;
        }
        old = queue->active;
        if (old == hwnd) {
            return old;
        }
        queue->active = hwnd;
        Window* foreground = Find(s.foreground);
        if (window) {
            BringGroupToFront(hwnd);
            // The foreground follows only if this thread has it already or nobody does. A thread
            // in the background can change its active window without drawing the keypad input to
            // itself.
            if (!foreground || foreground->thread == queue) {
                s.foreground = hwnd;
            }
        } else if (foreground && foreground->thread == queue) {
            s.foreground = nullptr;
        }
        MarkScreenChanged();
    }
    if (old && IsWindow(old)) {
        SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    }
    // Looked up only now, since the handler of the first message may have destroyed the new
    // window.
    if (hwnd && IsWindow(hwnd)) {
        SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    }
    bool focusWindow = false;
    bool clearFocus = false;
    {
        Lock lock(S().lock);
        // If a handler has activated something else meanwhile, the focus is left to that later
        // activation.
        if (queue->active == hwnd) {
            Window* window = Find(hwnd);
            Window* focus = Find(queue->focus);
            // A focus already on the window or inside it stays, for example one that the
            // WM_ACTIVATE handler has just set on a child.
            if (window && focusAfter &&
                !(focus && (focus == window || IsDescendant(window, focus)))) {
                focusWindow = true;
            }
            if (!hwnd && focus) {
                clearFocus = true;
            }
        }
    }
    // Kept until the lock is released, because SetFocusInternal sends messages.
    if (focusWindow) {
        SetFocusInternal(hwnd);
    } else if (clearFocus) {
        SetFocusInternal(nullptr);
    }
    return old;
}

// Finds a successor for a window that is going away: its owner if possible, else the frontmost
// suitable window of this thread, else that of another thread. The list runs from front to back,
// so the first match is the frontmost.
void ActivateOtherWindow(HWND leaving) {
    HWND next = nullptr;
    std::shared_ptr<ThreadQueue> otherThread;
    HWND otherWindow = nullptr;
    {
        Lock lock(S().lock);
        ThreadQueue* queue = CurrentQueueIfAny();
        Window* window = Find(leaving);
        Window* owner = window ? Find(window->owner) : nullptr;
        if (CanActivate(owner) && owner->thread.get() == queue) {
            next = owner->handle;
        } else {
            for (HWND top : S().topLevels) {
                Window* candidate = Find(top);
                if (top != leaving && CanActivate(candidate) && candidate->thread.get() == queue) {
                    next = top;
                    break;
                }
            }
        }
    }
    // Also called with null: that clears this thread's active window and gives up a foreground the
    // thread held, which the check below then sees.
    SetActiveInternal(next, true);
    if (next) {
        return;
    }
    {
        Lock lock(S().lock);
        if (S().foreground) {
            return;
        }
        for (HWND top : S().topLevels) {
            Window* candidate = Find(top);
            if (top != leaving && CanActivate(candidate)) {
                otherWindow = top;
                otherThread = candidate->thread;
                // Claimed under the same lock as the search, so that no other thread steps in
                // before the task has run. The task then finds the foreground already with its own
                // thread.
                S().foreground = top;
                break;
            }
        }
        if (otherThread) {
            RunOnThread(otherThread, [otherWindow] { SetActiveInternal(otherWindow, true); });
        }
    }
}

// Moves the focus within the calling thread, activating the top-level window first if needed; null
// takes the focus away. Returns the window that had it, so null can also mean that nothing did.
HWND SetFocusInternal(HWND hwnd) {
    auto queue = CurrentQueue();
    HWND top = nullptr;
    {
        Lock lock(S().lock);
        if (hwnd) {
            Window* window = Find(hwnd);
            if (!window) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            if (window->thread != queue) {
                SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
                return nullptr;
            }
            if (window->exStyle & WS_EX_NOACTIVATE) {
                return nullptr;
            }
            top = FindTopLevel(window)->handle;
        }
    }
    bool activate;
    {
        Lock lock(S().lock);
        activate = top && queue->active != top;
    }
    if (activate) {
        // Passes false because the focus is meant for hwnd; otherwise the top-level window would
        // receive it first and lose it again at once.
        SetActiveInternal(top, false);
        Lock lock(S().lock);
        // The activation messages may have led to another active window or destroyed hwnd, and
        // then the focus is not moved.
        if (queue->active != top || !Find(hwnd)) {
            return nullptr;
        }
    }
    HWND old;
    {
        Lock lock(S().lock);
        old = queue->focus;
        if (old == hwnd) {
            return old;
        }
        // Recorded before WM_KILLFOCUS goes out, so a handler that calls GetFocus sees the new
        // window already.
        queue->focus = hwnd;
    }
    if (old && IsWindow(old)) {
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    {
        Lock lock(S().lock);
        if (queue->focus != hwnd) {
            return old; // the window losing the focus gave it elsewhere
        }
        MarkScreenChanged();
    }
    if (hwnd) {
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

} // namespace handset::user

using namespace handset::user;

HWND WINAPI SetFocus(HWND hwnd) {
    return SetFocusInternal(hwnd);
}

// Answers for the calling thread only; one without a queue has no focus.
HWND WINAPI GetFocus(void) {
    Lock lock(S().lock);
    ThreadQueue* queue = CurrentQueueIfAny();
    return queue ? queue->focus : nullptr;
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
    return SetActiveInternal(hwnd, true);
}

HWND WINAPI GetActiveWindow(void) {
    Lock lock(S().lock);
    ThreadQueue* queue = CurrentQueueIfAny();
    return queue ? queue->active : nullptr;
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    if (IsRemoteWindow(hwnd)) {
        return RaiseRemoteWindow(hwnd); // a window of another process on this device
    }
    // The lowest bit of the handle is a flag and is cleared before the lookup. If B owns the
    // dialog D, plain B activates B, while B with the bit set activates D, the first window of the
    // group from the front that can be activated. If none can, the target remains B.
    const bool withOwned = reinterpret_cast<uintptr_t>(hwnd) & 1;
    hwnd = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(hwnd) & ~uintptr_t(1));
    HWND target;
    std::shared_ptr<ThreadQueue> queue;
    {
        Lock lock(S().lock);
        Window* window = FindTopLevel(Find(hwnd));
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        std::vector<HWND> group = BringGroupToFront(window->handle);
        target = window->handle;
        if (withOwned) {
            for (HWND member : group) {
                if (CanActivate(Find(member))) {
                    target = member;
                    break;
                }
            }
        }
        S().foreground = target;
        queue = Find(target)->thread;
        MarkScreenChanged();
        // SetActiveInternal refuses windows of other threads, so the owning thread gets the job as
        // a task. TRUE then says that the foreground is set, while the activation messages are
        // still to come.
        if (queue.get() != CurrentQueueIfAny()) {
            RunOnThread(queue, [target] { SetActiveInternal(target, true); });
            return TRUE;
        }
    }
    // Called after the lock is released, since it sends messages to the windows.
    SetActiveInternal(target, true);
    return TRUE;
}

HWND WINAPI GetForegroundWindow(void) {
    Lock lock(S().lock);
    return S().foreground;
}
