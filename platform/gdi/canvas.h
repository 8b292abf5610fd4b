// Pixel operations on a surface through a DC's origin and clip rectangle.
#pragma once

#include <windows.h>

#include "font_face.h"
#include "gdi_state.h"
#include "handset/surface.h"

namespace handset::gdi {

class Canvas {
  public:
    // `clip` is in surface pixels; it is narrowed to the surface's bounds. A null
    // surface gives a canvas that draws nothing.
    Canvas(Surface* surface, POINT origin, RECT clip);

    // The same canvas clipped further to `box` (logical coordinates).
    Canvas ClippedTo(const RECT& box) const;

    void Fill(const RECT& box, COLORREF color);
    void Plot(int x, int y, COLORREF color);
    // A square of `width` pixels centred on (x, y).
    void Dot(int x, int y, int width, COLORREF color);
    // Bresenham from (x0, y0) to (x1, y1), the end point excluded.
    void Line(int x0, int y0, int x1, int y1, int width, COLORREF color);
    // Coverage-weighted blend of `color` with the glyph's top-left at (x, y).
    void Blend(long x, long y, const Glyph& glyph, COLORREF color);

    bool Read(int x, int y, COLORREF* color) const;

  private:
    void FillLogical(long left, long top, long right, long bottom, COLORREF color);

    Surface* surface_;
    POINT origin_;
    RECT clip_;
};

inline Canvas CanvasOf(const DeviceContext& dc) {
    return Canvas(dc.surface, dc.origin, dc.clip);
}

} // namespace handset::gdi
