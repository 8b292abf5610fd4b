// Notifications from a control to its parent.
#pragma once

#include <windows.h>

namespace handset::controls {

// Fills in the header's sender and sends WM_NOTIFY to the parent; answers its answer.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code);

// WM_COMMAND to the parent: the control's id and `code` in wParam, the control in lParam.
void CommandToParent(HWND control, WORD code);

} // namespace handset::controls
