// The link between an up-down control and its buddy, which the buddy consults for keys.
#pragma once

#include <windows.h>

namespace handset::controls {

// The up-down control whose buddy `window` is, or null.
HWND UpDownOf(HWND buddy);
// Steps the list box buddy of an up-down control by one (-1 back, +1 forward), as the
// user does; answers whether the key was the up-down control's.
bool StepUpDown(HWND upDown, int direction);
// Whether the up-down control has the expandable style: the action key on its list box
// then opens the full-screen list of its strings.
bool IsExpandable(HWND upDown);

} // namespace handset::controls
