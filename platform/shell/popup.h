// The popup menu that a drop-down soft key opened, with the nested popups opened from
// it. One at a time on the handset.
#pragma once

#include <windows.h>

#include <vector>

#include "menu_store.h"

namespace handset::shell {

struct OpenLevel {
    HMENU menu = nullptr;
    int highlight = -1; // -1 when no item can be chosen
};

struct OpenPopup {
    HWND bar = nullptr;
    int softKey = -1;              // 0 left, 1 right
    std::vector<OpenLevel> levels; // the soft key's popup first

    bool IsOpen() const { return !levels.empty(); }
};

// All of these expect ShellMutex() to be held.
OpenPopup& PopupLocked();
// The next item after `from` in `direction` (+1 down, -1 up) that is enabled and no
// separator, going round at the ends; from -1 with +1 finds the first. -1 when none.
int SelectableLocked(HMENU menu, int from, int direction);
// Opens `menu` as a further level, its first choosable item highlighted.
void OpenLevelLocked(HMENU menu);

} // namespace handset::shell
