// The handlers of the main window's procedure, one file each.
#pragma once

#include <windows.h>

// WM_CREATE: bar, fonts, MessageList, caption, lists, signature, Inbox, phone book
// loader. Answers 0 to go on or -1 to fail the creation.
LRESULT CreateMainWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// WM_DESTROY: writes the two files back (only after a start-up that read them), frees
// the tables and the fonts and ends the message loop. Answers 1.
LRESULT DestroyMainWindow(HWND window);

// WM_COMMAND through MainCommandTable: 1 when a row took the command, else 0.
LRESULT DispatchMainCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
