// The dialog manager's keys: Up and Down move the focus over the WS_TABSTOP controls
// unless the focused control keeps them, the action key sends IDOK and Back IDCANCEL
// unless it keeps every key.
#include "window_state.h"

namespace handset::user {
namespace {

// All four conditions must hold: a tab stop, visible, enabled and willing to be activated. Only
// the control's own style bits count, not those of its parents.
bool TakesTab(const Window* control) {
    return (control->style & WS_TABSTOP) && (control->style & WS_VISIBLE) &&
           !(control->style & WS_DISABLED) && !(control->exStyle & WS_EX_NOACTIVATE);
}

HWND ItemWithId(HWND dialog, int id) {
    Lock lock(S().lock);
    Window* window = Find(dialog);
    if (!window) {
        return nullptr;
    }
    for (HWND child : window->children) {
        if (static_cast<int>(Find(child)->id) == id) {
            return child;
        }
    }
    return nullptr;
}

} // namespace
} // namespace handset::user

using namespace handset::user;

// Walks the dialog's direct children in their list order, wrapping at both ends. A control that is
// null or not a direct child gives the first stop, or the last one when going backwards.
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    Lock lock(S().lock);
    Window* window = Find(dialog);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::vector<HWND> stops;
    for (HWND child : window->children) {
        // The starting control is kept even if it cannot take the focus, to mark the position.
        // With A, a disabled B and C, starting from B gives index 1, and the next stop is C.
        if (TakesTab(Find(child)) || child == control) {
            stops.push_back(child);
        }
    }
    if (stops.empty()) {
        return nullptr;
    }
    auto it = std::find(stops.begin(), stops.end(), control);
    if (it == stops.end()) {
        return previous ? stops.back() : stops.front();
    }
    size_t index = static_cast<size_t>(it - stops.begin());
    const size_t count = stops.size();
    for (size_t step = 1; step <= count; ++step) {
        // Adding count before subtracting keeps the unsigned value from wrapping: from index 0 of
        // 3, one step back is (0 + 3 - 1) % 3 = 2. The last step lands on the start itself, so a
        // lone tab stop returns itself.
        size_t next = previous ? (index + count - step) % count : (index + step) % count;
        if (TakesTab(Find(stops[next]))) {
            return stops[next];
        }
    }
    return nullptr;
}

// TRUE means the message has been dealt with, including by the ordinary dispatch at the end, so
// the caller must not dispatch it again. FALSE leaves a message for a window outside the dialog to
// the caller.
BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) {
    if (!msg) {
        return FALSE;
    }
    {
        Lock lock(S().lock);
        Window* window = Find(dialog);
        Window* target = Find(msg->hwnd);
        if (!window || !target || (target != window && !IsDescendant(window, target))) {
            return FALSE;
        }
    }
    if (msg->message == WM_KEYDOWN) {
        const UINT vk = static_cast<UINT>(msg->wParam);
        HWND focus = GetFocus();
        // A lambda, so that the focused control is asked only for the keys handled below. With the
        // focus on the dialog itself, or nowhere, no key is kept.
        auto code = [&] {
            return (focus && focus != dialog)
                       ? SendMessageW(focus, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(msg))
                       : 0;
        };
        switch (vk) {
        case VK_UP:
        case VK_DOWN: {
            // Leaving the switch sends the key on to the control through TranslateMessage and
            // DispatchMessageW.
            if (code() & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) {
                break;
            }
            HWND next = GetNextDlgTabItem(dialog, focus == dialog ? nullptr : focus, vk == VK_UP);
            // If the only stop already has the focus there is nowhere to move, and the control
            // gets the key instead.
            if (next && next != focus) {
                SetFocusInternal(next);
                return TRUE;
            }
            break;
        }
        case VK_RETURN:
            if (code() & DLGC_WANTALLKEYS) {
                break;
            }
            // The command is sent even if the dialog has no control with this id; lParam is then
            // null.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(ItemWithId(dialog, IDOK)));
            return TRUE;
        case VK_ESCAPE:
            // A control that keeps every key (an expanded spin box) closes itself.
            if (code() & DLGC_WANTALLKEYS) {
                break;
            }
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(ItemWithId(dialog, IDCANCEL)));
            return TRUE;
        default: break;
        }
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}
