/*
 * Copies the foreground window's soft keys and open popup levels in one hold of the shell lock, so
 * the keys and the popup in a snapshot belong to the same moment.
 */
#include "shell_snapshot.h"

#include "popup.h"

namespace handset::shell {

ShellSnapshot TakeSnapshot(HWND foreground) {
    ShellSnapshot snapshot;
    ShellLock lock(ShellMutex());
    Bar* bar = BarOfOwnerLocked(foreground);
    if (bar == nullptr) {
        return snapshot;
    }
    snapshot.hasBar = true;
    snapshot.keys = SoftKeysLocked(*bar);
    const OpenPopup& popup = PopupLocked();
    if (popup.IsOpen() && popup.bar == bar->window) {
        snapshot.openedBy = popup.softKey;
        for (const OpenLevel& level : popup.levels) {
            Menu* menu = FindMenuLocked(level.menu);
            // A level whose menu is not found still gets an entry, without items, so levels keep
            // their positions.
            snapshot.levels.push_back(
                {menu != nullptr ? menu->items : std::vector<MenuItem>{}, level.highlight});
        }
    }
    return snapshot;
}

} // namespace handset::shell
