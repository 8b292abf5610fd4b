// Calls of the main window into the phone book loader and the Options screen,
// which are not built yet. Each moves to its own header when it arrives, and its
// stand-in leaves pending_calls.cpp.
#pragma once

#include <windows.h>

// The phone book loader thread.
DWORD WINAPI LoadPhoneBook(LPVOID mainWindow);

// The Options screen, opened modally over `owner`.
void OpenOptions(HWND owner);
