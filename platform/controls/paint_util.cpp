#include "paint_util.h"

#include "handset/surface.h"

namespace handset::controls {

// Both without a brush object per fill: a list's background is 180 rows of colours.
void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    gdi::FillColor(dc, rect, color);
}

void FillGradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom) {
    gdi::FillVerticalGradient(dc, rect, top, bottom);
}

void ResetDc(HDC dc, HFONT font) {
    SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetBkMode(dc, OPAQUE);
}

} // namespace handset::controls
