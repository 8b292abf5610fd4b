// The up-down control ("msctls_updown32"). It has no looks of its own on the handset:
// with a list box as its buddy the two make a spin box, whose Left and Right keys the
// list box hands over here; an edit buddy keeps its keys.
#include <commctrl.h>

#include <vector>

#include "control_procs.h"
#include "control_state.h"
#include "listbox_state.h"
#include "updown_buddy.h"

namespace handset::controls {

namespace {

struct UpDownState {
    HWND buddy = nullptr;
    bool wrap = false;
    bool expandable = false;
};

StateTable<UpDownState>& UpDowns() {
    static StateTable<UpDownState> table;
    return table;
}

// Every up-down control, to find the one of a buddy.
std::vector<HWND>& AllUpDowns() {
    static std::vector<HWND> all;
    return all;
}

} // namespace

HWND UpDownOf(HWND buddy) {
    if (buddy == nullptr) {
        return nullptr;
    }
    StateLock lock(StateMutex());
    for (HWND upDown : AllUpDowns()) {
        UpDownState* state = UpDowns().FindLocked(upDown);
        if (state != nullptr && state->buddy == buddy) {
            return upDown;
        }
    }
    return nullptr;
}

bool StepUpDown(HWND upDown, int direction) {
    UpDownState* state = UpDowns().Find(upDown);
    if (state == nullptr) {
        return false;
    }
    HWND listBox = state->buddy;
    ListBoxState* list = ListBoxes().Find(listBox);
    if (list == nullptr || list->Count() == 0) {
        return list != nullptr;
    }
    int count = list->Count();
    int target;
    if (list->selection < 0) {
        target = direction > 0 || !state->wrap ? 0 : count - 1;
    } else {
        target = list->selection + direction;
        if (target < 0 || target >= count) {
            target = state->wrap ? (target + count) % count : list->selection;
        }
    }
    SelectByUser(listBox, target);
    return true;
}

bool IsExpandable(HWND upDown) {
    UpDownState* state = UpDowns().Find(upDown);
    return state != nullptr && state->expandable;
}

LRESULT CALLBACK UpDownProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        auto state = std::make_unique<UpDownState>();
        DWORD style = static_cast<DWORD>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->style);
        state->wrap = (style & UDS_WRAP) != 0;
        state->expandable = (style & UDS_EXPANDABLE) != 0;
        UpDowns().Add(window, std::move(state));
        StateLock lock(StateMutex());
        AllUpDowns().push_back(window);
        return 0;
    }
    case WM_NCDESTROY: {
        {
            StateLock lock(StateMutex());
            std::erase(AllUpDowns(), window);
        }
        UpDowns().Remove(window);
        return DefWindowProcW(window, msg, wParam, lParam);
    }
    case UDM_SETBUDDY: {
        UpDownState* state = UpDowns().Find(window);
        if (state == nullptr) {
            return 0;
        }
        HWND previous = state->buddy;
        {
            StateLock lock(StateMutex());
            state->buddy = reinterpret_cast<HWND>(wParam);
        }
        // The buddy draws itself differently as half of a spin box.
        if (previous != nullptr) {
            InvalidateRect(previous, nullptr, TRUE);
        }
        if (state->buddy != nullptr) {
            InvalidateRect(state->buddy, nullptr, TRUE);
        }
        return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY: {
        UpDownState* state = UpDowns().Find(window);
        return state != nullptr ? reinterpret_cast<LRESULT>(state->buddy) : 0;
    }
    case WM_GETDLGCODE: return 0;
    default: return DefWindowProcW(window, msg, wParam, lParam);
    }
}

} // namespace handset::controls
