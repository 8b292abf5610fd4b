// Calls of the main window into the Options screen, which is not built yet. It moves
// to its own header when it arrives, and its stand-in leaves pending_calls.cpp.
#pragma once

#include <windows.h>

// The Options screen, opened modally over `owner`.
void OpenOptions(HWND owner);
