// The shell's host interface: installing it, and walking the soft-key menus by keys the
// way a person does (the automation command `menu SOFTKEY/ITEM/...`).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace handset::shell {

// Hooks the soft keys, the Back override, the popup menus and the soft-key bar into the
// window system (key filter, screen painters, UI dump). The shell library does this by
// itself when the program starts; calling it again does nothing.
void Install();

struct MenuWalk {
    bool ok = false;
    std::vector<UINT> keys; // virtual keys to press in order (VK_TSOFT1 ... VK_RETURN)
    std::string error;      // why the walk is impossible, when !ok
};

// The keys that take the foreground window's soft keys from their present state to the
// item named by `path`: "SOFTKEY" presses that soft key; "SOFTKEY/ITEM[/ITEM...]" opens
// its popup, moves down to each item and opens nested popups with Right, and chooses the
// last item with the action key (or opens it, when it is a popup). An open popup is
// first closed with Back. Fails when a soft key or an item is missing or greyed. Texts
// are compared exactly.
MenuWalk WalkMenu(HWND foreground, std::u16string_view path);

// How many levels of the foreground window's soft-key popup are open (0: none), so that
// a walk can tell whether the keys it pressed opened what it meant.
size_t OpenMenuDepth(HWND foreground);

} // namespace handset::shell
