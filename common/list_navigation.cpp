#include <commctrl.h>

#include "common/shell.h"

namespace {

// The row a key selects and whether the list then scrolls; false when the key leaves
// the list alone (Up and Down anywhere but at the ends).
bool ChooseWrapTarget(HWND list, WORD key, int top, int page, int count, int* target,
                      bool* scroll) {
    *scroll = true;
    switch (key) {
    case VK_LEFT: *target = top - page - 1; return true;
    case VK_RIGHT: *target = top + page + 1; return true;
    case VK_UP:
    case VK_DOWN: {
        int selected = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
        *scroll = false;
        if (key == VK_UP && selected == 0) {
            *target = count - 1;
            return true;
        }
        if (key == VK_DOWN && selected >= 0 && selected == count - 1) {
            *target = 0;
            return true;
        }
        return false;
    }
    default: *target = 0; return true;
    }
}

} // namespace

void WrapListNavigation(HWND list, const NMHDR* header, int count) {
    if (header->code != LVN_KEYDOWN) {
        return;
    }
    LVHITTESTINFO hit{};
    hit.pt.x = 2;
    hit.pt.y = 2;
    int top = static_cast<int>(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (top == -1) {
        return;
    }
    int page = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    WORD key = reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey;
    int target;
    bool scroll;
    if (!ChooseWrapTarget(list, key, top, page, count, &target, &scroll)) {
        return;
    }
    if (target < 0) {
        target = 0;
    } else if (target > count - 1) {
        target = count - 1;
    }
    LVITEMW item{};
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, target, reinterpret_cast<LPARAM>(&item));
    // The list view then brings the selected row back into view should this scroll
    // have left it outside.
    if (scroll) {
        SendMessageW(list, LVM_SCROLL, 1, 200);
    }
}
