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
    // surface gives a canvas that draws nothing. Every pixel written is added to
    // `*damage` (surface pixels), when given.
    Canvas(Surface* surface, POINT origin, RECT clip, RECT* damage = nullptr);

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
    void Damage(long left, long top, long right, long bottom);

    Surface* surface_;
    POINT origin_;
    RECT clip_;
    RECT* damage_;
};

inline Canvas CanvasOf(DeviceContext& dc) {
    return Canvas(dc.surface, dc.origin, dc.clip, &dc.damage);
}

// One channel of `src` over `dst` with `alpha` of 255: (s * a + d * (255 - a)) / 255,
// rounded to nearest. Each 8-bit lane of the two words is blended on its own.
inline uint32_t BlendLanes(uint32_t dst, uint32_t src, unsigned alpha) {
    // (x + 128 + ((x + 128) >> 8)) >> 8 is x / 255 rounded, for every x up to 255 * 255;
    // the red and blue lanes are 16 bits apart, so they go through it together.
    uint32_t rb = (src & 0xFF00FF) * alpha + (dst & 0xFF00FF) * (255 - alpha) + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    uint32_t g = ((src >> 8) & 0xFF) * alpha + ((dst >> 8) & 0xFF) * (255 - alpha) + 0x80;
    g = ((g + (g >> 8)) >> 8) & 0xFF;
    return rb | (g << 8);
}

} // namespace handset::gdi
