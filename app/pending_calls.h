// Calls of the main window into the list manager,
// which is not built yet. Each moves to its own header when it arrives, and its
// stand-in leaves pending_calls.cpp.
#pragma once

#include <windows.h>

// The list manager, opened modally over `owner`.
void OpenListManager(HWND owner);
