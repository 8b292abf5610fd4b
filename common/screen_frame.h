// The frame every screen shares: the empty dialog template, the soft-key bar from the
// resources and the Back key handed to edit fields.
#pragma once

#include <windows.h>

// Runs a screen modally on the empty template over `owner`. `parameter` is a
// MessageRecord's address for the read view and the compose screen, else 0. Answers what
// the screen passes to EndDialog, or -1 when the screen could not be opened.
INT_PTR OpenScreen(HWND owner, DLGPROC procedure, LPARAM parameter);

// Gives `window` the soft-key bar `bar` of the resources; the bar window, or null when the
// bar cannot be created. Nothing is shown: the main window fails its creation instead.
HWND CreateSoftKeyBar(HWND window, UINT bar);

// For a screen's WM_INITDIALOG: gives it the bar, or shows "Menubar failed", ends the
// screen with 0 and answers FALSE, after which the screen returns 0 from its
// initialisation without creating anything else.
BOOL CreateScreenBar(HWND screen, UINT bar);

// The popup that the bar key `command` of `window`'s bar opens (checked and greyed by
// command), or null.
HMENU FindBarPopup(HWND window, UINT command);

// The menu of `window`'s bar itself, one item per soft key (greyed by command).
HMENU FindBarMenu(HWND window);

// For screens with edit fields: Back no longer closes the screen but arrives as
// WM_HOTKEY, which the screen hands to SHSendBackToFocusWindow to erase in the field.
void OverrideBackKey(HWND screen);

// Edit fields: digits for phone numbers, text for the rest.
void SetNumericInput(HWND edit);
void SetTextInput(HWND edit);
