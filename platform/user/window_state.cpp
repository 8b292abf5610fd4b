#include "window_state.h"

#include <algorithm>

namespace handset::user {

State& S() {
    // Never destroyed: threads may still use it while the process exits.
    static State* state = new State;
    return *state;
}

namespace {

// Ties a queue to its thread; when the thread ends, its windows go with it.
struct ThreadBinding {
    std::shared_ptr<ThreadQueue> queue;
    ~ThreadBinding() {
        // A thread that never needed a queue has nothing to clean up.
        if (!queue) {
            return;
        }
        Lock lock(S().lock);
        ForgetThreadWindows(*queue);
        queue->alive = false;
        // Senders may still be waiting for this thread to answer. Their messages are marked done
        // before the wake-up, so that they find the wait over instead of waiting for a thread that
        // is gone.
        for (auto& sent : queue->sent) {
            sent->done = true;
            if (sent->from) {
                sent->from->wake.notify_all();
            }
        }
        queue->sent.clear();
        auto& threads = S().threads;
        threads.erase(std::remove(threads.begin(), threads.end(), queue), threads.end());
        S().changed.notify_all();
    }
};

thread_local ThreadBinding binding;

} // namespace

std::shared_ptr<ThreadQueue> CurrentQueue() {
    if (!binding.queue) {
        auto queue = std::make_shared<ThreadQueue>();
        queue->threadId = GetCurrentThreadId();
        Lock lock(S().lock);
        S().threads.push_back(queue);
        binding.queue = queue;
    }
    return binding.queue;
}

// Never creates a queue. Null for a thread without one simply compares unequal to any window's
// queue.
ThreadQueue* CurrentQueueIfAny() {
    return binding.queue.get();
}

Window* Find(HWND hwnd) {
    auto& windows = S().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == windows.end() ? nullptr : it->second.get();
}

void WindowsChanged() {
    S().windowChanges.fetch_add(1, std::memory_order_release);
}

Window* FindTopLevel(Window* window) {
    while (window && window->IsChild()) {
        window = Find(window->parent);
    }
    return window;
}

bool IsDescendant(const Window* ancestor, const Window* window) {
    while (window && window->IsChild()) {
        window = Find(window->parent);
        if (window == ancestor) {
            return true;
        }
    }
    return false;
}

// Null counts as visible, so callers check the handle first, as IsWindowVisible does.
bool IsVisibleChain(const Window* window) {
    while (window) {
        if (!(window->style & WS_VISIBLE)) {
            return false;
        }
        window = window->IsChild() ? Find(window->parent) : nullptr;
    }
    return true;
}

RECT ClientRect(const Window* window) {
    return RECT{0, 0, window->Width(), window->Height()};
}

POINT ClientOriginOnScreen(const Window* window) {
    POINT origin{0, 0};
    while (window) {
        origin.x += window->rect.left;
        origin.y += window->rect.top;
        window = window->IsChild() ? Find(window->parent) : nullptr;
    }
    return origin;
}

// Leaves out the top-level window's own position, which gives the offset within that window. A
// child at (5,10) in a window at (0,20) yields (5,10) here and (5,30) from ClientOriginOnScreen.
POINT ClientOriginInTop(const Window* window) {
    POINT origin{0, 0};
    while (window && window->IsChild()) {
        origin.x += window->rect.left;
        origin.y += window->rect.top;
        window = Find(window->parent);
    }
    return origin;
}

void MarkScreenChanged() {
    ++S().screenGeneration;
    S().screenDamagedAll = true;
    S().screenDamage.clear();
    S().changed.notify_all();
}

void MarkScreenDamaged(const RECT& area) {
    State& s = S();
    ++s.screenGeneration;
    s.changed.notify_all();
    // Waiters are woken and the generation grows even if the area is empty or the whole screen is
    // already due; only the list stays as it is.
    if (s.screenDamagedAll || area.right <= area.left || area.bottom <= area.top) {
        return;
    }
    // Rectangles that touch become one, so that no pixel is composed twice; past a few
    // the bounds of them all are composed instead.
    constexpr size_t kMostRects = 8;
    RECT merged = area;
    auto touches = [&](const RECT& r) {
        return r.left <= merged.right && merged.left <= r.right && r.top <= merged.bottom &&
               merged.top <= r.bottom;
    };
    // Each merge enlarges the rectangle, which may now touch one passed over before, so the search
    // restarts. Sharing an edge is enough: (0,0)-(10,10) and (10,0)-(20,10) become (0,0)-(20,10).
    for (auto it = std::find_if(s.screenDamage.begin(), s.screenDamage.end(), touches);
         it != s.screenDamage.end();
         it = std::find_if(s.screenDamage.begin(), s.screenDamage.end(), touches)) {
        merged = RECT{std::min(merged.left, it->left), std::min(merged.top, it->top),
                      std::max(merged.right, it->right), std::max(merged.bottom, it->bottom)};
        s.screenDamage.erase(it);
    }
    s.screenDamage.push_back(merged);
    // The ninth separate rectangle folds the whole list into one.
    if (s.screenDamage.size() > kMostRects) {
        RECT all = s.screenDamage.front();
        for (const RECT& r : s.screenDamage) {
            all = RECT{std::min(all.left, r.left), std::min(all.top, r.top),
                       std::max(all.right, r.right), std::max(all.bottom, r.bottom)};
        }
        s.screenDamage.assign(1, all);
    }
}

void WakeThread(ThreadQueue& queue) {
    queue.wake.notify_all();
    S().changed.notify_all();
}

void WakeAllThreads() {
    for (auto& queue : S().threads) {
        queue->wake.notify_all();
    }
    S().changed.notify_all();
}

std::shared_ptr<ThreadQueue> InputThread() {
    State& s = S();
    // The newest message box takes input ahead of the foreground window.
    if (!s.boxes.empty()) {
        return s.boxes.back()->thread;
    }
    Window* foreground = Find(s.foreground);
    return foreground ? foreground->thread : nullptr;
}

HWND InputTarget() {
    State& s = S();
    Window* foreground = Find(s.foreground);
    if (!foreground) {
        return nullptr;
    }
    Window* focus = Find(foreground->thread->focus);
    // Without a focus window, keys go to the foreground window itself.
    return focus ? focus->handle : foreground->handle;
}

namespace {
char16_t Upper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
}
} // namespace

bool SameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return Upper(x) == Upper(y); });
}

std::u16string NameKey(LPCWSTR nameOrOrdinal) {
    // An ordinal such as 101 becomes "#101". Names are upper-cased for ASCII letters only,
    // matching what SameName treats as equal.
    if (IS_INTRESOURCE(nameOrOrdinal)) {
        std::u16string key = u"#";
        for (char c : std::to_string(reinterpret_cast<ULONG_PTR>(nameOrOrdinal))) {
            key += char16_t(c);
        }
        return key;
    }
    std::u16string key(nameOrOrdinal);
    std::transform(key.begin(), key.end(), key.begin(), Upper);
    return key;
}

LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

} // namespace handset::user
