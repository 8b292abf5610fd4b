// The expanded spin box: a plain list box of the same strings over the screen's client
// area, shown without taking the activation, so the spin box keeps the focus and
// passes it the keys until a choice is made or Back closes it.
#include <commctrl.h>

#include "listbox_state.h"
#include "updown_buddy.h"

namespace handset::controls {

namespace {

// The screen's client area, between the caption and the soft-key bar.
constexpr RECT kClientArea = {0, 20, 176, 200};

bool IsExpandableSpinBox(HWND window) {
    HWND upDown = UpDownOf(window);
    return upDown != nullptr && IsExpandable(upDown);
}

void Expand(HWND window, ListBoxState& state) {
    HWND list =
        CreateWindowExW(WS_EX_NOACTIVATE, WC_LISTBOXW, nullptr, WS_POPUP, kClientArea.left,
                        kClientArea.top, kClientArea.right - kClientArea.left,
                        kClientArea.bottom - kClientArea.top, window, nullptr, nullptr, nullptr);
    if (list == nullptr) {
        return;
    }
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
    for (const ListBoxItem& item : state.items) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
    }
    SendMessageW(list, LB_SETCURSEL, state.selection < 0 ? 0 : state.selection, 0);
    {
        StateLock lock(StateMutex());
        state.expanded = list;
    }
    ShowWindow(list, SW_SHOWNA);
}

void MoveExpandedSelection(const ListBoxState& state, int direction) {
    int count = state.Count();
    int current = static_cast<int>(SendMessageW(state.expanded, LB_GETCURSEL, 0, 0));
    int target = current + direction;
    if (target >= 0 && target < count) {
        SendMessageW(state.expanded, LB_SETCURSEL, target, 0);
    }
}

} // namespace

bool WantsExpansionKeys(HWND window, const ListBoxState& state, WPARAM key) {
    if (state.expanded != nullptr) {
        return true;
    }
    return key == VK_RETURN && state.Count() > 0 && IsExpandableSpinBox(window);
}

bool OnExpansionKey(HWND window, ListBoxState& state, WPARAM key) {
    if (state.expanded == nullptr) {
        if (key != VK_RETURN || !WantsExpansionKeys(window, state, key)) {
            return false;
        }
        Expand(window, state);
        return true;
    }
    switch (key) {
    case VK_UP: MoveExpandedSelection(state, -1); break;
    case VK_DOWN: MoveExpandedSelection(state, 1); break;
    case VK_RETURN: CollapseSpinBox(window, state, true); break;
    case VK_ESCAPE: CollapseSpinBox(window, state, false); break;
    default: break;
    }
    return true;
}

void CollapseSpinBox(HWND window, ListBoxState& state, bool choose) {
    HWND list = state.expanded;
    if (list == nullptr) {
        return;
    }
    int chosen = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    {
        StateLock lock(StateMutex());
        state.expanded = nullptr;
    }
    DestroyWindow(list);
    if (choose) {
        SelectByUser(window, chosen);
    }
}

} // namespace handset::controls
