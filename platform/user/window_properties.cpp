// Window texts, window longs, the window tree and finding windows.
#include "window_state.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

#include "handset/remote_windows.h"

namespace handset::user {
namespace {

// Reads `size` bytes of window extra bytes at `index`; false when out of range.
bool ExtraBytes(Window* window, int index, size_t size, LONG_PTR* value) {
    // The whole value must fit. With 8 extra bytes, a 4-byte read at index 4 passes (8 is not
    // above 8), while an 8-byte read there fails (12 is above 8).
    if (index < 0 || static_cast<size_t>(index) + size > window->extra.size()) {
        return false;
    }
    // The bytes are copied because an index need not be aligned for the type. A LONG is read at
    // its own width and then widened with its sign, so no neighbouring bytes slip into the result.
    if (size == sizeof(LONG)) {
        LONG v;
        std::memcpy(&v, window->extra.data() + index, size);
        *value = v;
    } else {
        std::memcpy(value, window->extra.data() + index, size);
    }
    return true;
}

// Looks an index up in three places in turn: the fixed GWL_ values, the dialog fields if the
// window has them, and last the extra bytes. SetLong calls this first, both for the old value and
// as its check of handle and index.
bool GetLong(HWND hwnd, int index, size_t size, LONG_PTR* value) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    switch (index) {
    case GWL_WNDPROC: *value = reinterpret_cast<LONG_PTR>(window->proc); return true;
    case GWL_HINSTANCE: *value = reinterpret_cast<LONG_PTR>(window->instance); return true;
    case GWL_HWNDPARENT:
        *value = reinterpret_cast<LONG_PTR>(window->IsChild() ? window->parent : window->owner);
        return true;
    case GWL_ID: *value = static_cast<LONG_PTR>(window->id); return true;
    // Passing through LONG keeps the sign of the 32-bit value: a style with WS_POPUP, the top bit,
    // reads as negative from the LONG_PTR calls as well.
    case GWL_STYLE: *value = static_cast<LONG>(window->style); return true;
    case GWL_EXSTYLE: *value = static_cast<LONG>(window->exStyle); return true;
    case GWL_USERDATA: *value = window->userData; return true;
    default: break;
    }
    // The DWL_ indexes are not negative, so on a dialog they take precedence over extra bytes at
    // the same offsets. On other windows the same numbers go straight to the extra bytes.
    if (window->dialog) {
        switch (index) {
        case DWL_MSGRESULT: *value = window->dialog->msgResult; return true;
        case DWL_DLGPROC: *value = reinterpret_cast<LONG_PTR>(window->dialog->proc); return true;
        case DWL_USER: *value = window->dialog->user; return true;
        default: break;
        }
    }
    if (!ExtraBytes(window, index, size, value)) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    return true;
}

LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, size_t size) {
    LONG_PTR old = 0;
    if (!GetLong(hwnd, index, size, &old)) {
        return 0;
    }
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        STYLESTRUCT change{static_cast<DWORD>(old), static_cast<DWORD>(value)};
        SendMessageW(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&change));
        {
            Lock lock(S().lock);
            Window* window = Find(hwnd);
            if (!window) {
                return 0;
            }
            (index == GWL_STYLE ? window->style : window->exStyle) = change.styleNew;
            MarkScreenChanged();
        }
        SendMessageW(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&change));
        return old;
    }
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    switch (index) {
    case GWL_WNDPROC:
        window->proc = reinterpret_cast<WNDPROC>(value);
        WindowsChanged();
        return old;
    case GWL_HINSTANCE: window->instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWL_HWNDPARENT:
        if (!window->IsChild()) {
            window->owner = reinterpret_cast<HWND>(value);
        }
        return old;
    case GWL_ID: window->id = static_cast<UINT_PTR>(value); return old;
    case GWL_USERDATA: window->userData = value; return old;
    default: break;
    }
    if (window->dialog) {
        switch (index) {
        case DWL_MSGRESULT: window->dialog->msgResult = value; return old;
        case DWL_DLGPROC: window->dialog->proc = reinterpret_cast<DLGPROC>(value); return old;
        case DWL_USER: window->dialog->user = value; return old;
        default: break;
        }
    }
    if (size == sizeof(LONG)) {
        LONG v = static_cast<LONG>(value);
        std::memcpy(window->extra.data() + index, &v, size);
    } else {
        std::memcpy(window->extra.data() + index, &value, size);
    }
    return old;
}

} // namespace
} // namespace handset::user

using namespace handset::user;

// Text is set by message rather than written to the window directly, which lets a control's own
// procedure handle it. The same holds for reading the text and its length.
BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount) {
    if (!text || maxCount <= 0) {
        return 0;
    }
    // Terminating the buffer first leaves an empty string for the caller if nobody answers
    // WM_GETTEXT by writing to it.
    text[0] = 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                         reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextLengthW(HWND hwnd) {
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// The value is narrowed to LONG, so a pointer wider than that is cut. GetWindowLongPtrW keeps the
// full width, and also reads the extra bytes at the width of LONG_PTR.
LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
    LONG_PTR value = 0;
    return GetLong(hwnd, index, sizeof(LONG), &value) ? static_cast<LONG>(value) : 0;
}

LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetLong(hwnd, index, value, sizeof(LONG)));
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
    LONG_PTR value = 0;
    return GetLong(hwnd, index, sizeof(LONG_PTR), &value) ? value : 0;
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    return SetLong(hwnd, index, value, sizeof(LONG_PTR));
}

HWND WINAPI GetParent(HWND hwnd) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (window->IsChild()) {
        return window->parent;
    }
    // An owner is reported for WS_POPUP windows only. An owned window without that style answers
    // null here, though GetWindow with GW_OWNER still names its owner.
    return (window->style & WS_POPUP) ? window->owner : nullptr;
}

HWND WINAPI GetWindow(HWND hwnd, UINT command) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Children and owner are answered first because they do not need the sibling list.
    if (command == GW_CHILD) {
        return window->children.empty() ? nullptr : window->children.front();
    }
    if (command == GW_OWNER) {
        return window->IsChild() ? nullptr : window->owner;
    }
    const std::vector<HWND>& siblings =
        window->IsChild() ? Find(window->parent)->children : S().topLevels;
    // Siblings run front to back, so "next" means further behind. In [A, B, C], B has C as next
    // and A as previous; C has no next and A no previous, and both give null.
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (command) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return (it + 1 == siblings.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : *(it - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

// Descendants at any depth count, but a window is not a child of itself, and being owned by the
// other window does not count.
BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
    Lock lock(S().lock);
    Window* ancestor = Find(parent);
    Window* window = Find(hwnd);
    return ancestor && window && IsDescendant(ancestor, window);
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    return (window && window->IsChild()) ? static_cast<int>(window->id) : 0;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    Lock lock(S().lock);
    Window* window = Find(dialog);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Looks at direct children only, not at controls nested deeper. If an id is used twice, the
    // child nearer the front wins, which is the one created first unless the z-order was changed.
    for (HWND child : window->children) {
        if (static_cast<int>(Find(child)->id) == id) {
            return child;
        }
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, msg, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount) {
    HWND item = GetDlgItem(dialog, id);
    // A missing control gives an empty string as well as 0, so the caller never reads a stale
    // buffer.
    if (!item) {
        if (text && maxCount > 0) {
            text[0] = 0;
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, text, maxCount));
}

// Searches from the front, so the frontmost match is returned. Null for either argument matches
// everything. A class is given by atom or by name, where the case of ASCII letters is ignored; the
// window text has to match exactly.
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    Lock lock(S().lock);
    for (HWND top : S().topLevels) {
        Window* window = Find(top);
        if (className) {
            bool match = IS_INTRESOURCE(className)
                             ? window->cls->atom == LOWORD(reinterpret_cast<ULONG_PTR>(className))
                             : SameName(window->cls->name, className);
            if (!match) {
                continue;
            }
        }
        if (windowName && window->text != windowName) {
            continue;
        }
        return top;
    }
    // The lock is released before looking in other processes, so that this process's threads are
    // not held up meanwhile.
    lock.unlock();
    return FindRemoteWindow(className, windowName); // another process on this device
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Windows found here belong to this process, so its own id is the answer. The thread id is
    // that of the window's queue, not of the caller.
    if (processId) {
        *processId = static_cast<DWORD>(getpid());
    }
    return window->thread->threadId;
}
