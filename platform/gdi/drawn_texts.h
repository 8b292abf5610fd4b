// The texts each window's last paint drew, for the UI dump.
#pragma once

#include "handset/surface.h"

namespace handset::gdi {

// Both expect the drawing lock to be held; a null owner records nothing.
void RecordDrawnText(HWND owner, DrawnText record);
// A fill over the whole of a text's box painted it away.
void ForgetCoveredTexts(HWND owner, const RECT& box);

} // namespace handset::gdi
