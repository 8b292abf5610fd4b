/*
 * Sends a control's WM_NOTIFY and WM_COMMAND messages to its parent and waits until they are
 * handled.
 */
#include "notify.h"

namespace handset::controls {

LRESULT NotifyParent(HWND control, NMHDR* header, UINT code) {
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header->code = code;
    HWND parent = GetParent(control);
    // Without a parent the 0 reads as CDRF_DODEFAULT to a painting caller, which then draws
    // normally.
    if (parent == nullptr) {
        return 0;
    }
    return SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

void CommandToParent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (parent == nullptr) {
        return;
    }
    WORD id = static_cast<WORD>(GetDlgCtrlID(control));
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

} // namespace handset::controls
