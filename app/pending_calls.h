// Calls of the main window into the list and options screens,
// which are not built yet. Each moves to its own header when it arrives, and its
// stand-in leaves pending_calls.cpp.
#pragma once

#include <windows.h>

// The list manager and the Options screen, opened modally over `owner`.
void OpenListManager(HWND owner);
void OpenOptions(HWND owner);
