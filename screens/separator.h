// The line under the header of the read view and the compose screen.
#pragma once

#include <windows.h>

// Its y in the screen's client area. Each screen sets it when it opens and draws at
// whatever it holds when it paints.
extern LONG SeparatorY;

// WM_PAINT of both screens: the line across the screen at SeparatorY.
void PaintSeparator(HWND screen);
