#include "paint_util.h"

namespace handset::controls {

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void FillGradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom) {
    int height = rect.bottom - rect.top;
    if (height <= 0) {
        return;
    }
    auto blend = [height](int a, int b, int y) { return a + (b - a) * y / height; };
    for (int y = 0; y < height; ++y) {
        COLORREF color = RGB(blend(GetRValue(top), GetRValue(bottom), y),
                             blend(GetGValue(top), GetGValue(bottom), y),
                             blend(GetBValue(top), GetBValue(bottom), y));
        RECT line = {rect.left, rect.top + y, rect.right, rect.top + y + 1};
        FillSolid(dc, line, color);
    }
}

void ResetDc(HDC dc, HFONT font) {
    SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetBkMode(dc, OPAQUE);
}

} // namespace handset::controls
