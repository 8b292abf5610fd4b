// The handset shell: soft-key bars, the Back key and the edit input modes.
//
// Soft-key bar resource format (resource type SHMENUBAR, all values 16-bit words in
// host order), under the bar's number:
//
//   WORD menu          the menu resource whose top-level popups the drop-down buttons
//                      open (see win/menu.h); 0 when no button drops down
//   WORD buttonCount   1 or 2: the left soft key, then the right one
//   per button, 7 words:
//     WORD image       I_IMAGENONE: soft keys show text only
//     WORD command     sent as WM_COMMAND to the bar's owner when a plain button is
//                      pressed; also names the button for SHCMBM_GETSUBMENU and for
//                      EnableMenuItem on the bar's menu
//     WORD state       TBSTATE_ENABLED, or 0 for a soft key that starts greyed
//     WORD style       TBSTYLE_BUTTON (plain) or TBSTYLE_DROPDOWN, either may carry
//                      TBSTYLE_AUTOSIZE
//     WORD text        the number of the soft key's text in the string table
//     WORD reserved    0
//     WORD popup       for a drop-down button, the position of its popup among the
//                      menu's top-level items; NOMENU otherwise
//
// Bar 101, for instance: { 101, 2,
//   I_IMAGENONE, 40030, TBSTATE_ENABLED, TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE, 40001, 0, NOMENU,
//   I_IMAGENONE, 40003, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 40005, 0, 0 }
#pragma once

#include <windows.h>

#define SHMENUBAR RT_RCDATA

#define I_IMAGENONE 0xFFFE
#define NOMENU 0xFFFF
#define TBSTATE_ENABLED 0x04
#define TBSTYLE_BUTTON 0x00
#define TBSTYLE_DROPDOWN 0x08
#define TBSTYLE_AUTOSIZE 0x10

// The bar description. cbSize is sizeof(SHMENUBARINFO) or 36, the size the structure
// has on the handset itself; both are accepted.
typedef struct tagSHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent; // the window whose soft keys these are
    DWORD dwFlags;   // 0
    UINT nToolBarId; // the bar resource
    HINSTANCE hInstRes;
    int nBmpId; // 0: no images
    int cBmpImages;
    HWND hwndMB; // out: the bar window
    COLORREF clrBk;
} SHMENUBARINFO, *PSHMENUBARINFO;

// Creates the bar from its resources; FALSE when the bar resource or the menu a
// drop-down button needs is missing or malformed (a missing text leaves its soft key
// blank). The bar is an invisible child of its parent and goes with it.
BOOL WINAPI SHCreateMenuBar(SHMENUBARINFO* info);
// The bar of a window, or NULL.
HWND WINAPI SHFindMenuBar(HWND window);

// Messages to the bar window.
#define SHCMBM_GETSUBMENU (WM_USER + 401)  // lParam a drop-down button's command: its popup
#define SHCMBM_GETMENU (WM_USER + 402)     // the bar's menu: one item per soft key
#define SHCMBM_OVERRIDEKEY (WM_USER + 403) // wParam the key, lParam MAKELPARAM(mask, flags)

// How a bar takes over a key (VK_TBACK, the Back key).
#define SHMBOF_NODEFAULT 0x00000001 // the key no longer does what it does by default
#define SHMBOF_NOTIFY 0x00000002    // the bar's owner receives the key as WM_HOTKEY
// With SHMBOF_NOTIFY the owner receives WM_HOTKEY for the press and for the release:
// wParam the key, lParam MAKELPARAM(modifiers, key), MOD_KEYUP in the modifiers of the
// release.
#define MOD_KEYUP 0x1000

// Hands an overridden Back key to the focused window: in an edit field it erases the
// character before the caret (or the selection); elsewhere it does what Back does.
void WINAPI SHSendBackToFocusWindow(UINT message, WPARAM wParam, LPARAM lParam);

// The input mode of an edit field.
#define EM_SETINPUTMODE 0x00DE // lParam EIM_*
#define EIM_NUMBERS 2          // the digit keys type digits
#define EIM_TEXT 3             // text: the digit keys type letters by multi-tap
