// Extension points of the window system for the services built on it (controls,
// the soft-key shell, menus). Implemented in platform/user.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "handset/surface.h"

namespace handset::user {

// Keypad keys, by virtual key: VK_UP VK_DOWN VK_LEFT VK_RIGHT, VK_RETURN (action),
// VK_ESCAPE (Back, 0x1B), VK_F1 / VK_F2 (left / right soft key), '0'..'9',
// VK_F8 ('*'), VK_F9 ('#').
//
// A key filter runs on the thread that receives the key (the foreground window's
// thread), inside GetMessageW/PeekMessageW, before the key message reaches the focused
// window. Answering true consumes the key (no WM_KEYDOWN/WM_KEYUP/WM_CHAR is delivered).
// `down` is true for the press, false for the release. `foreground` is the foreground
// top-level window. Filters run newest first. While a message box is up it takes every
// key itself and no filter runs.
using KeyFilter = std::function<bool(HWND foreground, UINT vk, bool down)>;
int AddKeyFilter(KeyFilter filter);
void RemoveKeyFilter(int id);

// Painters draw onto the composed screen (176 x 220) after the windows, in layer order:
// kSoftKeyLayer (the bar at y 200..220), kMenuLayer (popup menus), then message boxes.
// They run on the compositing thread, with the window system locked: read state only.
enum class Layer { SoftKeys, Menu };
using ScreenPainter = std::function<void(HDC screenDc, HWND foreground)>;
int AddScreenPainter(Layer layer, ScreenPainter painter);

// Adds class-specific fields to a window's object in the UI dump ("columns", "items",
// "strings", "cursel", "selection", "limit" ...). Runs with the window system locked,
// so it must not send messages: read the control's state directly.
using DumpExtension = std::function<void(HWND window, nlohmann::json& object)>;
void AddDumpExtension(const std::u16string& className, DumpExtension extension);

// Adds top-level fields to the UI dump ("softkeys", "menu", "menu_highlight").
using DumpSection = std::function<void(HWND foreground, nlohmann::json& dump)>;
void AddDumpSection(DumpSection section);

// Asks for the screen to be composed again (state that a painter draws has changed).
void InvalidateScreen();

}  // namespace handset::user
