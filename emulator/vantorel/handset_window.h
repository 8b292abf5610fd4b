// The handset in an SDL window: the screen scaled up with the key legend under it, and
// the keypad on the keyboard.
#pragma once

#include "handset/surface.h"
#include "session.h"

namespace vantorel {

// Opens the window and runs until the program ends (its exit code) or the window is
// closed (the handset is powered off: 3). Needs SDL's video initialised. Keys reach the
// handset from a thread of their own so that the window keeps drawing while the
// program works.
int RunHandsetWindow(Session& session, int scale, const handset::gdi::Surface& legend);

// Asks the window to come to the front; callable from any thread.
void RaiseHandsetWindow();

} // namespace vantorel
