#include "system_view.h"

#include <algorithm>
#include <cstdio>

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

std::vector<std::string> BusyReasons() {
    State& s = S();
    std::vector<std::string> reasons;
    ThreadQueue* caller = CurrentQueueIfAny();
    for (auto& queue : s.threads) {
        if (!queue->alive || queue.get() == caller) {
            continue;
        }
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
        if (!queue->waiting) {
            reasons.push_back(name + ": running, not waiting for a message");
        }
    }
    if (!s.input.empty() && InputThread()) {
        reasons.push_back(std::to_string(s.input.size()) + " keypad event(s) not taken yet");
    }
    for (auto& [key, window] : s.windows) {
        if (window->thread.get() != caller && window->thread->alive && NeedsPaint(window.get())) {
            reasons.push_back(Describe(window.get()) + " needs painting");
        }
    }
    return reasons;
}

WindowNode Node(Window* window) {
    WindowNode node;
    node.hwnd = window->handle;
    node.id = window->IsChild() ? window->id : 0;
    node.className = window->cls->name;
    node.text = window->text;
    POINT origin = ClientOriginOnScreen(window);
    node.rect = RECT{origin.x, origin.y, origin.x + window->Width(), origin.y + window->Height()};
    node.style = window->style;
    node.exStyle = window->exStyle;
    node.visible = IsVisibleChain(window);
    node.enabled = !(window->style & WS_DISABLED);
    node.focused = window->thread->focus == window->handle;
    for (HWND child : window->children) {
        node.children.push_back(Node(Find(child)));
    }
    return node;
}

} // namespace

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // a lone surrogate
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::optional<std::u16string> FromUtf8(std::string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int extra = byte < 0x80         ? 0
                          : (byte >> 5) == 6  ? 1
                          : (byte >> 4) == 14 ? 2
                          : (byte >> 3) == 30 ? 3
                                              : -1;
        if (extra < 0 || i + extra >= text.size()) {
            return std::nullopt;
        }
        uint32_t c = extra == 0 ? byte : byte & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            c = (c << 6) | (next & 0x3F);
        }
        i += extra + 1;
        if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            return std::nullopt;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

void WithLock(const std::function<void()>& fn) {
    Lock lock(S().lock);
    fn();
}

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

uint64_t ScreenGeneration() {
    Lock lock(S().lock);
    return S().screenGeneration;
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

void BecomeUiThread() {
    auto queue = CurrentQueue();
    Lock lock(S().lock);
    queue->uiThread = true;
}

bool PressKey(UINT vk) {
    return PostInput({InputEvent{InputEvent::Kind::KeyDown, vk},
                      InputEvent{InputEvent::Kind::KeyUp, vk}});
}

bool TypeChar(char16_t unit) {
    return PostInput({InputEvent{InputEvent::Kind::Char, unit}});
}

std::vector<std::string> WaitIdle(std::chrono::milliseconds bound) {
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
