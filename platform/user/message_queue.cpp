// Per-thread queues: posted and sent messages, WM_QUIT, WM_PAINT and WM_TIMER.
#include "window_state.h"

#include <algorithm>

#include "handset/activity.h"

namespace handset::user {

// Gives each thread its message loop: posting and sending put work in the receiving thread's queue
// and wake it, and NextMessage, behind GetMessageW, PeekMessageW and WaitMessage, picks what comes
// next. Sent messages run inside that search and are not returned to the caller; posted messages,
// quit, input, painting and timers follow in that order. Queues, windows and timers are shared
// under the one lock of S(), which is released while a window procedure or a sent task runs, so
// state found earlier must be looked up again afterwards. A sender on another thread sleeps on its
// own queue until Deliver marks its item done.
enum class TakeResult { None, Message, Consumed };
// Defined in keypad_input.cpp, which repeats the enum above: both definitions must stay identical.
// It can release and retake the lock while key filters run.
TakeResult TakeInput(Lock& lock, const std::shared_ptr<ThreadQueue>& queue, MSG* msg, bool remove);

namespace {

bool InRange(UINT message, UINT first, UINT last) {
    // Bounds of 0 and 0 mean no filter; otherwise both ends are included.
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool MatchesWindow(HWND hwnd, HWND filter) {
    if (!filter) {
        return true;
    }
    if (hwnd == filter) {
        return true;
    }
    // A filter window also lets through messages for its descendants.
    Window* ancestor = Find(filter);
    Window* window = Find(hwnd);
    return ancestor && window && IsDescendant(ancestor, window);
}

bool RangeHasInput(UINT first, UINT last) {
    // True when the range overlaps WM_KEYDOWN (0x100) to WM_CHAR (0x102). WM_KEYUP alone, 0x101 to
    // 0x101, passes both tests; WM_TIMER alone, 0x113, fails since it lies above 0x102.
    return (first == 0 && last == 0) || (first <= WM_CHAR && last >= WM_KEYDOWN);
}

// Runs one sent item on the receiving thread and hands the result back. Call it without the lock:
// it takes the lock itself, and the procedure may send or post in turn.
void Deliver(ThreadQueue& queue, SentMessage& item) {
    LRESULT result = 0;
    if (item.task) {
        item.task();
    } else {
        WNDPROC proc = nullptr;
        {
            Lock lock(S().lock);
            if (Window* window = Find(item.hwnd)) {
                proc = window->proc;
            }
        }
        // A count and not a flag, because a procedure that sends to another thread can be handed a
        // further item while it waits.
        ++queue.handlingSent;
        result = CallProc(proc, item.hwnd, item.msg, item.wParam, item.lParam);
        --queue.handlingSent;
    }
    // Result and done are set together under the lock, as the waiting sender reads them under it.
    Lock lock(S().lock);
    item.result = result;
    item.done = true;
    if (item.from) {
        item.from->wake.notify_all();
    }
    S().changed.notify_all();
}

} // namespace

NextResult NextMessage(MSG* msg, HWND filter, UINT first, UINT last, bool remove, bool wait,
                       const std::function<bool()>& stop) {
    auto queue = CurrentQueue();
    Lock lock(S().lock);
    State& s = S();
    for (;;) {
        // Power-off outranks whatever is queued and is not used up: each later call gets WM_QUIT
        // with code 0 again.
        if (s.poweredOff) {
            *msg = MSG{nullptr, WM_QUIT, 0, 0, 0, {}};
            return NextResult::Quit;
        }
        if (!queue->sent.empty()) {
            auto item = queue->sent.front();
            // Taken off before the lock is released, so that a nested search on this thread does
            // not run the same item twice.
            queue->sent.pop_front();
            lock.unlock();
            Deliver(*queue, *item);
            lock.lock();
            // The procedure may have changed any queue or window, so the search starts over.
            continue;
        }
        // Asked with the lock held, after the sent messages and before any posted one is taken.
        if (stop && stop()) {
            return NextResult::Stopped;
        }
        auto& posted = queue->posted;
        for (auto it = posted.begin(); it != posted.end();) {
            if (it->hwnd && !Find(it->hwnd)) {
                it = posted.erase(it); // its window is gone
                continue;
            }
            if (MatchesWindow(it->hwnd, filter) && InRange(it->message, first, last)) {
                *msg = *it;
                if (remove) {
                    posted.erase(it);
                }
                return msg->message == WM_QUIT ? NextResult::Quit : NextResult::Message;
            }
            ++it;
        }
        // Quit is a flag looked at after the posted messages, so those that match the filter are
        // handed out first. The window filter and the range do not hold it back, and a peek
        // without removal leaves it set.
        if (queue->quit) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue->quitCode), 0, 0, {}};
            if (remove) {
                queue->quit = false;
            }
            return NextResult::Quit;
        }
        if (!filter && RangeHasInput(first, last)) {
            TakeResult taken = TakeInput(lock, queue, msg, remove);
            if (taken == TakeResult::Message) {
                return NextResult::Message;
            }
            if (taken == TakeResult::Consumed) {
                // The event went to a message box, a key filter or another thread, and the lock
                // may have been released meanwhile: look at everything again.
                continue;
            }
        }
        if (InRange(WM_PAINT, first, last)) {
            // The remove flag plays no part here, since a paint message is made on demand and not
            // stored in the queue.
            if (HWND hwnd = FindWindowToPaint(*queue, filter)) {
                *msg = MSG{hwnd, WM_PAINT, 0, 0, GetTickCount(), {}};
                return NextResult::Message;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        auto nextDue = std::chrono::steady_clock::time_point::max();
        for (Timer& timer : queue->timers) {
            if (!MatchesWindow(timer.hwnd, filter) || !InRange(WM_TIMER, first, last)) {
                continue;
            }
            if (timer.due <= now) {
                *msg = MSG{timer.hwnd,     WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc),
                           GetTickCount(), {}};
                if (remove) {
                    // Counted from now and not from the missed due time, so late periods merge
                    // into one message: with an interval of 100 ms, a timer due at 1000 and seen
                    // at 1350 fires once and is next due at 1450.
                    timer.due = now + std::chrono::milliseconds(timer.interval);
                }
                return NextResult::Message;
            }
            // Only timers that pass the filter set the deadline; another one would wake the thread
            // for nothing.
            nextDue = std::min(nextDue, timer.due);
        }
        if (!wait) {
            return NextResult::Empty;
        }
        activity::WaitingForMessage(true);
        queue->waiting = true;
        s.changed.notify_all();
        if (nextDue == std::chrono::steady_clock::time_point::max()) {
            // The wait gives up the lock only as it begins to sleep, so work queued under the lock
            // after the checks above still wakes it. A wake-up promises nothing by itself: the
            // loop checks everything again.
            queue->wake.wait(lock);
        } else {
            queue->wake.wait_until(lock, nextDue);
        }
        queue->waiting = false;
        activity::WaitingForMessage(false);
    }
}

} // namespace handset::user

using namespace handset::user;

BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg || (hwnd && !IsWindow(hwnd))) {
        SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return -1;
    }
    // With waiting on and no stop condition, this returns only with a message or WM_QUIT, so msg
    // is filled.
    NextMessage(msg, hwnd, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg) {
        return FALSE;
    }
    // Sent messages are run even by a peek that removes nothing. Bits other than PM_REMOVE are
    // ignored.
    NextResult result = NextMessage(msg, hwnd, filterMin, filterMax, remove & PM_REMOVE, false);
    return result == NextResult::Message || result == NextResult::Quit;
}

BOOL WINAPI WaitMessage(void) {
    MSG msg;
    // Nothing is removed, so the message that ends the wait is still there for the next call. One
    // already queued ends it at once.
    NextMessage(&msg, nullptr, 0, 0, false, true);
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) {
        return FALSE;
    }
    WCHAR ch = 0;
    // Digit keys have the character's own code: key 0x35 gives '5'.
    if (msg->wParam >= '0' && msg->wParam <= '9') {
        ch = static_cast<WCHAR>(msg->wParam);
    } else if (msg->wParam == VK_F8) {
        ch = u'*';
    } else if (msg->wParam == VK_F9) {
        ch = u'#';
    } else if (msg->wParam == VK_RETURN) {
        ch = u'\r';
    }
    if (!ch) {
        return FALSE;
    }
    Lock lock(S().lock);
    Window* window = Find(msg->hwnd);
    if (!window) {
        return FALSE;
    }
    // Taken next, before anything posted earlier.
    window->thread->posted.push_front(MSG{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, {}});
    WakeThread(*window->thread);
    return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    if (!msg) {
        return 0;
    }
    // NextMessage puts the timer's callback in lParam; such a timer bypasses the window procedure
    // and needs no window.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    WNDPROC proc;
    {
        // The lock covers only the lookup, as the procedure may call functions that take it.
        Lock lock(S().lock);
        Window* window = Find(msg->hwnd);
        if (!window) {
            return 0;
        }
        proc = window->proc;
    }
    return CallProc(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Without a window the message goes to the calling thread's own queue.
    std::shared_ptr<ThreadQueue> queue = hwnd ? nullptr : CurrentQueue();
    Lock lock(S().lock);
    if (hwnd) {
        Window* window = Find(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        queue = window->thread;
    }
    queue->posted.push_back(MSG{hwnd, message, wParam, lParam, GetTickCount(), {}});
    WakeThread(*queue);
    return TRUE;
}

BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    Lock lock(S().lock);
    for (auto& queue : S().threads) {
        if (queue->threadId == threadId && queue->alive) {
            queue->posted.push_back(MSG{nullptr, message, wParam, lParam, GetTickCount(), {}});
            WakeThread(*queue);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
}

namespace {

// The window of this thread that was last sent a message, and its procedure: a control
// filled row by row is sent one message after another, each found again without the lock
// while no window came or went and no procedure changed.
struct LastTarget {
    HWND hwnd = nullptr;
    WNDPROC proc = nullptr;
    uint64_t changes = 0;
};

// One per thread, so it is read and written without the lock.
thread_local LastTarget lastTarget;

} // namespace

LRESULT WINAPI SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd != nullptr && lastTarget.hwnd == hwnd &&
        lastTarget.changes == S().windowChanges.load(std::memory_order_acquire)) {
        return CallProc(lastTarget.proc, hwnd, message, wParam, lParam);
    }
    {
        Lock lock(S().lock);
        Window* window = Find(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // A window of the calling thread is called directly, without the queue. This does not
        // raise handlingSent.
        if (window->thread.get() == CurrentQueueIfAny()) {
            WNDPROC proc = window->proc;
            lastTarget = {hwnd, proc, S().windowChanges.load(std::memory_order_relaxed)};
            lock.unlock();
            return CallProc(proc, hwnd, message, wParam, lParam);
        }
    }
    auto queue = CurrentQueue();
    Lock lock(S().lock);
    // The lock was released since the first lookup, so the window may be gone by now.
    Window* window = Find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto target = window->thread;
    // Shared by sender and receiver: it stays valid for the receiver if the sender stops waiting
    // first.
    auto item = std::make_shared<SentMessage>();
    item->hwnd = hwnd;
    item->msg = message;
    item->wParam = wParam;
    item->lParam = lParam;
    item->from = queue;
    target->sent.push_back(item);
    WakeThread(*target);
    // While waiting, handle what other threads send to this one, so that two threads
    // sending to each other do not wait for ever.
    while (!item->done && target->alive && !S().poweredOff) {
        if (!queue->sent.empty()) {
            auto incoming = queue->sent.front();
            queue->sent.pop_front();
            lock.unlock();
            Deliver(*queue, *incoming);
            lock.lock();
            continue;
        }
        queue->wake.wait(lock);
    }
    // Zero when the target thread ended or the power went off before the item was done.
    return item->done ? item->result : 0;
}

void WINAPI PostQuitMessage(int exitCode) {
    auto queue = CurrentQueue();
    Lock lock(S().lock);
    // A second call before the quit is taken replaces the exit code.
    queue->quit = true;
    queue->quitCode = exitCode;
    WakeThread(*queue);
}

BOOL WINAPI InSendMessage(void) {
    Lock lock(S().lock);
    ThreadQueue* queue = CurrentQueueIfAny();
    return queue && queue->handlingSent > 0;
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    std::shared_ptr<ThreadQueue> queue = hwnd ? nullptr : CurrentQueue();
    Lock lock(S().lock);
    if (hwnd) {
        Window* window = Find(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        queue = window->thread;
    }
    const auto due =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(elapse, 1u));
    for (Timer& timer : queue->timers) {
        // The same window and id restart the existing timer instead of adding one. With neither
        // window nor id there is nothing to match, so a new timer is made.
        if (timer.hwnd == hwnd && timer.id == id && (hwnd || id)) {
            timer.interval = std::max(elapse, 1u);
            timer.proc = proc;
            timer.due = due;
            WakeThread(*queue);
            return id ? id : 1;
        }
    }
    if (!hwnd) {
        // The id passed in is dropped for a new timer without a window; the caller must use the
        // returned one.
        id = queue->nextTimerId++;
    }
    queue->timers.push_back(Timer{hwnd, id, std::max(elapse, 1u), proc, due});
    // A sleeping thread still waits for its old deadline; waking it makes it reckon with this
    // timer.
    WakeThread(*queue);
    return id ? id : 1;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
    Lock lock(S().lock);
    for (auto& queue : S().threads) {
        auto& timers = queue->timers;
        auto it = std::find_if(timers.begin(), timers.end(),
                               [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        if (it != timers.end()) {
            // No wake-up is needed: a thread that sleeps towards this timer wakes, finds nothing
            // due and works out a new deadline.
            timers.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}
