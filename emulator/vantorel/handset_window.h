// The handset in an SDL window: the screen scaled up inside a drawn handset whose keys
// work with the mouse (below kMinSkinScale the bare screen with a key legend under it),
// and the keypad on the keyboard.
#pragma once

#include <filesystem>

#include "session.h"

namespace vantorel {

// Opens the window, titled with the device's name, and runs until the program ends (its
// exit code) or the window is closed (the handset is powered off: 0). Needs SDL's video
// initialised. Keys reach the handset from a thread of their own so that the window
// keeps drawing while the program works.
int RunHandsetWindow(Session& session, int scale, const std::filesystem::path& device);

// Asks the window to come to the front; callable from any thread.
void RaiseHandsetWindow();

} // namespace vantorel
