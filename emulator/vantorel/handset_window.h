// The handset in an SDL window: the screen scaled up inside a drawn handset whose keys
// work with the mouse (below kMinSkinScale the bare screen with a key legend under it),
// and the keypad on the keyboard. Part of the window module (window_front_end.h).
#pragma once

#include <string>

#include "window_front_end.h"

namespace vantorel {

// WindowFrontEnd::Run: needs SDL's video initialised.
int RunHandsetWindow(WindowHost& host, int scale, const std::string& title);

// WindowFrontEnd::Raise.
void RaiseHandsetWindow();

// The display is gone: the handset of the window that runs is powered off
// (WindowHost::DisplayLost); without one the process ends with status 1 all the same.
[[noreturn]] void HandsetWindowDisplayLost(const char* why);

} // namespace vantorel
