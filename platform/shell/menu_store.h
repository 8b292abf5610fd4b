// Menus in memory: every HMENU names one Menu kept here. The screen painters and the UI
// dump read menus from other threads, so menus change only under ShellMutex(), and no
// call into the window system is made while it is held.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace handset::shell {

std::mutex& ShellMutex();
using ShellLock = std::lock_guard<std::mutex>;

struct MenuItem {
    UINT flags = 0; // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
    UINT id = 0;    // the command; (UINT)-1 for a popup of a menu resource
    std::u16string text;
    HMENU popup = nullptr;

    bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
    bool IsEnabled() const { return (flags & (MF_GRAYED | MF_DISABLED)) == 0; }
    bool IsChecked() const { return (flags & MF_CHECKED) != 0; }
};

struct Menu {
    std::vector<MenuItem> items;
};

// All of these expect ShellMutex() to be held.
HMENU AddMenuLocked(std::unique_ptr<Menu> menu);
Menu* FindMenuLocked(HMENU handle);
void DestroyMenuLocked(HMENU handle); // with its popups
// Takes the popup at `position` out of `menu`, which then no longer destroys it.
HMENU DetachPopupLocked(HMENU menu, int position);

// Builds a menu from a menu resource (see win/menu.h); null when it is malformed.
HMENU MenuFromTemplate(const void* data, size_t size);

} // namespace handset::shell
