/*
 * Maps SDL key codes to virtual keys in one switch; the keypad's Enter counts as Return, and a key
 * not listed gives nothing.
 */
#include "keymap.h"

namespace vantorel {

std::optional<UINT> KeypadKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE: return VK_ESCAPE;
    case SDLK_F1: return VK_F1;
    case SDLK_F2: return VK_F2;
    default: return std::nullopt;
    }
}

} // namespace vantorel
