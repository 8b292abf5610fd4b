/*
 * Lets code outside the window system look at it and drive it: it hands out the windows and damage
 * to draw, builds a tree of windows, posts keypad input and waits until nothing is left to do.
 * CurrentScene, TakeScreenDamage and WindowTree read the shared state without locking, so they
 * belong inside WithLock, while the input, waiting and power calls need no lock from the caller. A
 * typical path is to post a key, let WaitIdle watch the threads handle it, then read the scene
 * under the lock.
 */
#include "system_view.h"

#include <algorithm>
#include <cstdio>

#include "handset/activity.h"
#include "handset/utf8.h"
#include "window_state.h"

namespace handset::user::view {

std::string ToUtf8(std::u16string_view text);

namespace {

std::string Describe(const Window* window) {
    char handle[32];
    std::snprintf(handle, sizeof handle, "%#lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window->handle)));
    return std::string("window ") + handle + " (" + ToUtf8(window->cls->name) + " \"" +
           ToUtf8(window->text) + "\")";
}

// Lists what still keeps the system from being idle; an empty list means idle. Needs the lock. A
// running timer is no reason, so a program with a repeating timer can still become idle.
std::vector<std::string> BusyReasons() {
    State& s = S();
    std::vector<std::string> reasons;
    ThreadQueue* caller = CurrentQueueIfAny();
    for (auto& queue : s.threads) {
        // The calling thread is busy asking, so counting it would keep the list from ever being
        // empty.
        if (!queue->alive || queue.get() == caller) {
            continue;
        }
        // A thread that has a queue but no window, box or message is left out, or its plain work
        // would count as a missing wait.
        const bool hasUi = queue->uiThread || queue->windowCount > 0 || queue->boxCount > 0 ||
                           !queue->posted.empty() || !queue->sent.empty();
        if (!hasUi) {
            continue;
        }
        const std::string name = "thread " + std::to_string(queue->threadId);
        if (!queue->sent.empty()) {
            reasons.push_back(name + ": " + std::to_string(queue->sent.size()) +
                              " sent message(s) not handled yet");
        }
        if (!queue->posted.empty()) {
            reasons.push_back(name + ": " + std::to_string(queue->posted.size()) +
                              " posted message(s) waiting");
        }
        // The program's own threads are counted below, with or without windows.
        if (!queue->waiting && !activity::IsProgramThread(queue->threadId)) {
            reasons.push_back(name + ": running, not waiting for a message");
        }
    }
    // Without a thread to take the input, the events would stay for ever and the wait could not
    // end early.
    if (!s.input.empty() && InputThread()) {
        reasons.push_back(std::to_string(s.input.size()) + " keypad event(s) not taken yet");
    }
    for (auto& [key, window] : s.windows) {
        if (window->thread.get() != caller && window->thread->alive && NeedsPaint(window.get())) {
            reasons.push_back(Describe(window.get()) + " needs painting");
        }
    }
    for (std::string& reason : activity::BusyReasons()) {
        reasons.push_back(std::move(reason));
    }
    return reasons;
}

// Copies a window and, recursively, its children, so the result can be used after the lock is
// released. Child handles are not checked, so each must belong to a live window.
WindowNode Node(Window* window) {
    WindowNode node;
    node.hwnd = window->handle;
    // Only child windows have an id to report; the others get 0.
    node.id = window->IsChild() ? window->id : 0;
    node.className = window->cls->name;
    node.text = window->text;
    POINT origin = ClientOriginOnScreen(window);
    node.rect = RECT{origin.x, origin.y, origin.x + window->Width(), origin.y + window->Height()};
    node.style = window->style;
    node.exStyle = window->exStyle;
    node.visible = IsVisibleChain(window);
    node.enabled = !(window->style & WS_DISABLED);
    // Focus is kept per thread, so windows of different threads can be marked as focused at once.
    node.focused = window->thread->focus == window->handle;
    for (HWND child : window->children) {
        node.children.push_back(Node(Find(child)));
    }
    return node;
}

} // namespace

std::string ToUtf8(std::u16string_view text) {
    return utf8::Utf8FromUtf16(text);
}

std::optional<std::u16string> FromUtf8(std::string_view text) {
    return utf8::StrictUtf16FromUtf8(text);
}

void WithLock(const std::function<void()>& fn) {
    Lock lock(S().lock);
    fn();
}

// The scene points at the committed surfaces instead of copying them, so it must be used before
// the lock is released. Committed pixels leave out drawing that is still in progress.
Scene CurrentScene() {
    State& s = S();
    Scene scene;
    scene.foreground = s.foreground;
    if (Window* foreground = Find(s.foreground)) {
        scene.caption = foreground->text;
    }
    for (auto it = s.topLevels.rbegin(); it != s.topLevels.rend(); ++it) {
        Window* window = Find(*it);
        if (window->style & WS_VISIBLE) {
            scene.backToFront.push_back(
                TopLevel{window->handle, window->rect, &window->surface->committed});
        }
    }
    for (MessageBoxState* box : s.boxes) {
        scene.boxes.push_back(Box{box->caption, box->text, box->type});
    }
    return scene;
}

bool ShowsSomething() {
    Lock lock(S().lock);
    return !S().topLevels.empty() || !S().boxes.empty();
}

uint64_t ScreenGeneration() {
    Lock lock(S().lock);
    return S().screenGeneration;
}

// Reading resets the record, so each piece of damage is handed out once; a second reader would
// miss what the first one took.
ScreenDamage TakeScreenDamage() {
    State& s = S();
    ScreenDamage damage{s.screenDamagedAll, std::move(s.screenDamage)};
    s.screenDamagedAll = false;
    s.screenDamage.clear();
    return damage;
}

void RunPainters(Layer layer, HDC screenDc, HWND foreground) {
    for (auto& [painterLayer, painter] : S().painters) {
        if (painterLayer == layer) {
            painter(screenDc, foreground);
        }
    }
}

std::vector<WindowNode> WindowTree() {
    std::vector<WindowNode> tree;
    for (HWND top : S().topLevels) {
        tree.push_back(Node(Find(top)));
    }
    return tree;
}

// Runs every extension whose class name matches, not just the first, and all add to the same
// object.
void RunDumpExtensions(HWND hwnd, const std::u16string& className, nlohmann::json& object) {
    for (auto& [name, extension] : S().dumpExtensions) {
        if (SameName(name, className)) {
            extension(hwnd, object);
        }
    }
}

void RunDumpSections(HWND foreground, nlohmann::json& dump) {
    for (auto& section : S().dumpSections) {
        section(foreground, dump);
    }
}

// Makes BusyReasons count this thread even before it has a window or a message.
void BecomeUiThread() {
    auto queue = CurrentQueue();
    Lock lock(S().lock);
    queue->uiThread = true;
}

// Press and release go in with one call, so a key is not left held down.
bool PressKey(UINT vk) {
    return PostInput({InputEvent{InputEvent::Kind::KeyDown, vk},
                      InputEvent{InputEvent::Kind::KeyUp, vk}});
}

// Enters the character as such, without key events, so it also works for characters no key
// produces.
bool TypeChar(char16_t unit) {
    return PostInput({InputEvent{InputEvent::Kind::Char, unit}});
}

// Returns an empty list once idle, or what was still going on when the time ran out. A bound of 0
// checks once. The bound can be passed by one wait: 50 ms without wakes means checks at about 0,
// 20, 40 and 60.
std::vector<std::string> WaitIdle(std::chrono::milliseconds bound) {
    // Threads and services outside the window system wake the wait as they change.
    static const bool listening = [] {
        activity::SetChangeListener([] { S().changed.notify_all(); });
        return true;
    }();
    (void)listening;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    Lock lock(S().lock);
    for (;;) {
        std::vector<std::string> reasons = BusyReasons();
        if (reasons.empty() || std::chrono::steady_clock::now() >= deadline) {
            return reasons;
        }
        // Woken by every change that matters; the timeout is a safety net.
        S().changed.wait_for(lock, std::chrono::milliseconds(20));
    }
}

// The flag must be set before the wake: sleeping NextMessage calls then return WM_QUIT, and
// SendMessageW stops waiting for its reply. Input not yet taken is dropped.
void PowerOff() {
    Lock lock(S().lock);
    S().poweredOff = true;
    S().input.clear();
    WakeAllThreads();
}

bool PoweredOff() {
    Lock lock(S().lock);
    return S().poweredOff;
}

} // namespace handset::user::view
