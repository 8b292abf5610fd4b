// Fills, lines, rectangles and single pixels.
#include <algorithm>

#include "canvas.h"
#include "drawn_texts.h"
#include "gdi_state.h"

using namespace handset::gdi;

// Fails with 0 on a null rectangle, an unknown DC or a brush that does not resolve. A hollow brush
// paints nothing and leaves the text records alone, yet still counts as success.
int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (!rect)
        return 0;
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    Brush b;
    if (!dc || !ResolveBrush(brush, &b))
        return 0;
    if (!b.hollow) {
        CanvasOf(*dc).Fill(*rect, b.color);
        ForgetCoveredTexts(*dc, *rect);
    }
    return 1;
}

namespace handset::gdi {

// Takes the lock itself, so code already holding GdiMutex() must not call it: a std::mutex cannot
// be locked twice by one thread.
bool FillColor(HDC hdc, const RECT& rect, COLORREF color) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    if (!dc)
        return false;
    // The mask drops the COLORREF's high byte and keeps the three colour bytes.
    CanvasOf(*dc).Fill(rect, color & 0xFFFFFF);
    ForgetCoveredTexts(*dc, rect);
    return true;
}

bool FillVerticalGradient(HDC hdc, const RECT& rect, COLORREF top, COLORREF bottom) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    if (!dc)
        return false;
    const long height = static_cast<long>(rect.bottom) - rect.top;
    if (height <= 0)
        return true;
    // Row 0 gets exactly `a`, and the last row stops one step short of `b`: from 0 to 100 over 4
    // rows gives 0, 25, 50, 75. The early return above keeps the divisor positive.
    auto blend = [height](long a, long b, long y) { return a + (b - a) * y / height; };
    Canvas canvas = CanvasOf(*dc);
    // Only the lines inside the clip are filled; each keeps its colour of the whole.
    const long first = std::max(0L, static_cast<long>(dc->clip.top) - dc->origin.y - rect.top);
    // The clip is in surface pixels, so subtracting the origin and rect.top turns it into row
    // numbers of the rectangle. With clip rows 50 to 60, origin.y 10 and rect.top 20, a tall
    // rectangle fills rows 20 to 29. When the two do not meet, first is not below last and the
    // loop does nothing.
    const long last =
        std::min(height, static_cast<long>(dc->clip.bottom) - dc->origin.y - rect.top);
    for (long y = first; y < last; ++y) {
        COLORREF color = RGB(blend(GetRValue(top), GetRValue(bottom), y),
                             blend(GetGValue(top), GetGValue(bottom), y),
                             blend(GetBValue(top), GetBValue(bottom), y));
        LONG row = static_cast<LONG>(rect.top + y);
        canvas.Fill(RECT{rect.left, row, rect.right, row + 1}, color);
    }
    ForgetCoveredTexts(*dc, rect);
    return true;
}

} // namespace handset::gdi

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

namespace {

// Expects the lock to be held. The position moves even when a PS_NULL pen draws nothing, so the
// next segment still starts at the right point.
void LineFromPosition(DeviceContext& dc, int x, int y) {
    if (dc.pen.style != PS_NULL) {
        CanvasOf(dc).Line(dc.position.x, dc.position.y, x, y, dc.pen.width, dc.pen.color);
    }
    dc.position = POINT{x, y};
}

} // namespace

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    LineFromPosition(*dc, x, y);
    return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count) {
    if (!points || count < 2)
        return FALSE;
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    // Polyline neither uses nor moves the current position.
    POINT saved = dc->position;
    // The DC's position is borrowed as the running start point: each call leaves it at the end of
    // its segment, where the next one begins.
    dc->position = points[0];
    for (int i = 1; i < count; ++i)
        LineFromPosition(*dc, points[i].x, points[i].y);
    dc->position = saved;
    return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    if (!dc)
        return FALSE;
    // An empty or reversed box succeeds without drawing, which also guarantees a width and height
    // of at least 1 below.
    if (right <= left || bottom <= top)
        return TRUE;
    Canvas canvas = CanvasOf(*dc);
    RECT box{left, top, right, bottom};
    if (!dc->brush.hollow) {
        canvas.Fill(box, dc->brush.color);
        ForgetCoveredTexts(*dc, box);
    }
    if (dc->pen.style != PS_NULL) {
        // The outline lies inside the rectangle, whatever the pen's width.
        long width = static_cast<long>(right) - left;
        long height = static_cast<long>(bottom) - top;
        // Half the box, rounded up, is the limit: a pen of width 10 on a 5 by 9 box gives min(10,
        // 3, 5) = 3, so the side strips meet in the middle without leaving the box.
        int w = static_cast<int>(
            std::min({static_cast<long>(dc->pen.width), (width + 1) / 2, (height + 1) / 2}));
        COLORREF c = dc->pen.color;
        canvas.Fill(RECT{left, top, right, top + w}, c);
        canvas.Fill(RECT{left, bottom - w, right, bottom}, c);
        canvas.Fill(RECT{left, top, left + w, bottom}, c);
        canvas.Fill(RECT{right - w, top, right, bottom}, c);
    }
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    if (!dc)
        return CLR_INVALID;
    Canvas canvas = CanvasOf(*dc);
    COLORREF ignored;
    // Read serves only as a test that the pixel can be reached; the colour it gives is dropped.
    if (!canvas.Read(x, y, &ignored))
        return CLR_INVALID;
    canvas.Plot(x, y, color & 0xFFFFFF);
    // The result is the masked colour just requested, not the pixel's former one.
    return color & 0xFFFFFF;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    COLORREF color;
    // The null test comes first, so an unknown DC is never dereferenced, and `color` is returned
    // only after a successful Read.
    if (!dc || !CanvasOf(*dc).Read(x, y, &color))
        return CLR_INVALID;
    return color;
}
