// The device's input queue: keypad presses, releases and typed characters, taken by the
// thread that input goes to (the one of the topmost message box, else of the foreground
// window) when that thread looks for its next message.
#include "window_state.h"

#include <algorithm>

namespace handset::user {

enum class TakeResult { None, Message, Consumed };

namespace {

MSG MessageFor(const InputEvent& event, HWND target) {
    switch (event.kind) {
    case InputEvent::Kind::KeyDown:
        return MSG{target, WM_KEYDOWN, event.code, 1, GetTickCount(), {}};
    case InputEvent::Kind::KeyUp:
        return MSG{target,         WM_KEYUP, event.code, static_cast<LPARAM>(0xC0000001u),
                   GetTickCount(), {}};
    case InputEvent::Kind::Char: break;
    }
    return MSG{target, WM_CHAR, event.code, 1, GetTickCount(), {}};
}

bool TakeSwallowedKeyUp(UINT vk) {
    auto& swallowed = S().swallowedKeyUps;
    auto it = std::find(swallowed.begin(), swallowed.end(), vk);
    if (it == swallowed.end()) {
        return false;
    }
    swallowed.erase(it);
    return true;
}

} // namespace

TakeResult TakeInput(Lock& lock, const std::shared_ptr<ThreadQueue>& queue, MSG* msg, bool remove) {
    State& s = S();
    if (s.input.empty() || InputThread() != queue) {
        return TakeResult::None;
    }
    const InputEvent event = s.input.front();
    if (!remove) {
        *msg = MessageFor(event, InputTarget());
        return TakeResult::Message;
    }
    s.input.pop_front();
    s.changed.notify_all();

    if (!s.boxes.empty()) {
        // Everything goes to the box while it is up; the release of a key it took stays
        // away from the windows behind it.
        if (event.kind == InputEvent::Kind::KeyDown) {
            s.swallowedKeyUps.push_back(event.code);
            MessageBoxTakesKey(*s.boxes.back(), event.code);
        } else if (event.kind == InputEvent::Kind::KeyUp) {
            TakeSwallowedKeyUp(event.code);
        }
        return TakeResult::Consumed;
    }
    if (event.kind == InputEvent::Kind::KeyUp && TakeSwallowedKeyUp(event.code)) {
        return TakeResult::Consumed;
    }
    if (event.kind != InputEvent::Kind::Char) {
        std::vector<KeyFilter> filters;
        for (auto it = s.keyFilters.rbegin(); it != s.keyFilters.rend(); ++it) {
            filters.push_back(it->second);
        }
        const HWND foreground = s.foreground;
        const bool down = event.kind == InputEvent::Kind::KeyDown;
        lock.unlock();
        bool consumed = false;
        for (auto& filter : filters) {
            if (filter(foreground, event.code, down)) {
                consumed = true;
                break;
            }
        }
        lock.lock();
        if (consumed) {
            return TakeResult::Consumed;
        }
    }
    HWND target = InputTarget();
    Window* window = Find(target);
    if (!window) {
        return TakeResult::Consumed;
    }
    if (window->thread != queue) {
        // The foreground moved to another thread meanwhile: the input is that thread's.
        s.input.push_front(event);
        WakeAllThreads();
        return TakeResult::Consumed;
    }
    *msg = MessageFor(event, target);
    return TakeResult::Message;
}

bool PostInput(std::initializer_list<InputEvent> events) {
    // Queued together: a press that closes the last window must not leave its
    // release without a receiver.
    Lock lock(S().lock);
    auto receiver = InputThread();
    if (!receiver || S().poweredOff) {
        return false;
    }
    S().input.insert(S().input.end(), events.begin(), events.end());
    WakeAllThreads();
    return true;
}

} // namespace handset::user
