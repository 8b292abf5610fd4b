// The keypad on the host keyboard.
#pragma once

#include <windows.h>

#include <SDL.h>

#include <optional>

namespace vantorel {

// Arrows = direction keys, Enter = action, Escape and BackSpace = Back, F1 / F2 = soft keys. Printable
// keys arrive as text input instead.
std::optional<UINT> KeypadKey(SDL_Keycode key);

} // namespace vantorel
