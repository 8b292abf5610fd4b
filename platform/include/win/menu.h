// Menus: the popups that soft keys open, loaded from the program's menu resources.
//
// Menu resource format (resource type RT_MENU, all values 16-bit words in host order,
// texts zero-terminated UTF-16):
//
//   WORD version      0
//   WORD headerSize   0
//   items...          the top-level items
//
// Each item starts with a WORD of flags:
//   - MF_POPUP: a nested popup. The flags are followed by its text, then by its own
//     items (a level of its own, ended as below).
//   - otherwise a command item: the flags are followed by a WORD command number and
//     the text. A separator is written with flags MF_SEPARATOR (or 0), command 0 and
//     an empty text.
// MF_END marks the last item of a level. MF_GRAYED and MF_CHECKED in the flags give an
// item's starting state.
//
// A soft-key bar's menu has one top-level popup per drop-down soft key, e.g. bar 101:
//   POPUP "Menu" { "Reply" 40006, "Forward" 40008, separator, ..., "Exit" 40016 | MF_END }
//   with the POPUP itself flagged MF_END as the only top-level item.
#pragma once

#include "types.h"

// Item flags, in resources and in the answers below.
#define MF_BYCOMMAND 0x00000000  // the item is named by its command (popups are searched)
#define MF_BYPOSITION 0x00000400 // the item is named by its position in this menu
#define MF_ENABLED 0x00000000
#define MF_GRAYED 0x00000001
#define MF_DISABLED 0x00000002
#define MF_UNCHECKED 0x00000000
#define MF_CHECKED 0x00000008
#define MF_STRING 0x00000000
#define MF_POPUP 0x00000010
#define MF_END 0x00000080 // resources only
#define MF_SEPARATOR 0x00000800

// Loads a menu resource; NULL (and ERROR_RESOURCE_NOT_FOUND) when there is none or it
// is malformed. The menu lives until DestroyMenu.
HMENU WINAPI LoadMenuW(HINSTANCE instance, LPCWSTR name);
#define LoadMenu LoadMenuW
// Destroys a menu and its popups.
BOOL WINAPI DestroyMenu(HMENU menu);
// The popup at a position, or NULL when that item is no popup.
HMENU WINAPI GetSubMenu(HMENU menu, int position);
int WINAPI GetMenuItemCount(HMENU menu); // -1 for no menu
// The command at a position; (UINT)-1 for a popup or no item.
UINT WINAPI GetMenuItemID(HMENU menu, int position);

// Both answer the item's previous state (MF_CHECKED / MF_UNCHECKED, resp. MF_ENABLED /
// MF_GRAYED / MF_DISABLED), or -1 when the item does not exist.
DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT flags);
// The item's MF_* flags (with MF_POPUP for a popup), or (UINT)-1.
UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies the item's text like GetWindowTextW; answers its length (0 for no item).
int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int maxCount, UINT flags);
#define GetMenuString GetMenuStringW
