// A copy of what the shell shows for the foreground window, taken under ShellMutex()
// for the painters and the UI dump, which must not hold it while they draw or write.
#pragma once

#include <windows.h>

#include <vector>

#include "softkey_bar.h"

namespace handset::shell {

struct LevelSnapshot {
    std::vector<MenuItem> items;
    int highlight = -1;
};

struct ShellSnapshot {
    bool hasBar = false;
    std::vector<SoftKey> keys;
    int openedBy = -1;                 // the soft key whose popup is open
    std::vector<LevelSnapshot> levels; // the open popup and its open nested popups
};

ShellSnapshot TakeSnapshot(HWND foreground);

} // namespace handset::shell
