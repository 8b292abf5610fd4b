/*
 * Keeps the one record of the open popup and its nested levels, and finds the items a highlight
 * may rest on.
 */
#include "popup.h"

namespace handset::shell {

OpenPopup& PopupLocked() {
    static OpenPopup popup;
    return popup;
}

int SelectableLocked(HMENU handle, int from, int direction) {
    Menu* menu = FindMenuLocked(handle);
    if (menu == nullptr || menu->items.empty()) {
        return -1;
    }
    int count = static_cast<int>(menu->items.size());
    int at = from;
    for (int step = 0; step < count; ++step) {
        // The added count mends the negative remainder: going up from 0 in a menu of 4, -1 becomes
        // 3. The last step comes back to a valid `from` itself.
        at = ((at + direction) % count + count) % count;
        const MenuItem& item = menu->items[static_cast<size_t>(at)];
        if (!item.IsSeparator() && item.IsEnabled()) {
            return at;
        }
    }
    return -1;
}

void OpenLevelLocked(HMENU menu) {
    PopupLocked().levels.push_back({menu, SelectableLocked(menu, -1, 1)});
}

} // namespace handset::shell
