// Small drawing helpers shared by the controls.
#pragma once

#include <windows.h>

namespace handset::controls {

void FillSolid(HDC dc, const RECT& rect, COLORREF color);
// A vertical blend from `top` to `bottom` over the rectangle.
void FillGradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom);

// Puts the DC back to what a control draws with: its font, the window colours, opaque.
void ResetDc(HDC dc, HFONT font);

} // namespace handset::controls
