// What the device (screen, UI dump, headless driver) reads and drives of the window
// system. Everything that hands out pointers or runs hooks needs the lock held: call it
// inside WithLock.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "handset/surface.h"
#include "handset/window_hooks.h"

namespace handset::user::view {

void WithLock(const std::function<void()>& fn);

std::string ToUtf8(std::u16string_view text);
std::optional<std::u16string> FromUtf8(std::string_view text); // absent when malformed

struct TopLevel {
    HWND hwnd;
    RECT rect;                   // screen pixels
    const gdi::Surface* surface; // the last committed paint
};

struct Box {
    std::u16string caption;
    std::u16string text;
    UINT type; // MB_OK / MB_OKCANCEL with the icon bits
};

struct Scene {
    HWND foreground = nullptr;
    std::u16string caption;            // the foreground window's text
    std::vector<TopLevel> backToFront; // visible top-level windows
    std::vector<Box> boxes;            // oldest first
};
Scene CurrentScene();

// A top-level window or a message box exists (takes the lock): what a program that has
// started shows first, known without building the scene or the dump.
bool ShowsSomething();

// Bumped whenever what the screen shows may have changed.
uint64_t ScreenGeneration();

// What looks different since the last call: everything (at the first call, and after any
// change but a window's painting), or only `rects` (screen pixels, none overlapping
// another). Forgets it: the caller composes the screen from it.
struct ScreenDamage {
    bool all = true;
    std::vector<RECT> rects;
};
ScreenDamage TakeScreenDamage();

void RunPainters(Layer layer, HDC screenDc, HWND foreground);

struct WindowNode {
    HWND hwnd;
    UINT_PTR id;
    std::u16string className;
    std::u16string text;
    RECT rect; // screen pixels
    DWORD style;
    DWORD exStyle;
    bool visible;
    bool enabled;
    bool focused;
    std::vector<WindowNode> children; // front first
};
std::vector<WindowNode> WindowTree(); // top-level windows, front first

void RunDumpExtensions(HWND hwnd, const std::u16string& className, nlohmann::json& object);
void RunDumpSections(HWND foreground, nlohmann::json& dump);

// The keypad and typed text. False when nothing takes input (no foreground window and no
// message box) or the handset is off.
bool PressKey(UINT vk); // a press and its release
bool TypeChar(char16_t unit);

// Makes the calling thread the handset's UI thread: until it ends, the handset is idle
// only while it waits for a message.
void BecomeUiThread();

// Waits until every thread with windows or message boxes waits for a message with nothing
// queued, no keypad input is pending and nothing visible needs painting. Answers an empty
// list when idle, otherwise what was still busy when `bound` passed.
std::vector<std::string> WaitIdle(std::chrono::milliseconds bound);

// Ends every message loop: GetMessageW answers WM_QUIT from now on, message boxes and
// dialogs return, SendMessageW stops waiting.
void PowerOff();
bool PoweredOff();

} // namespace handset::user::view
