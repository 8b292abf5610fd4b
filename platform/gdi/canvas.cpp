/*
 * Draws fills, dots, lines and glyphs into a 32-bit pixel surface. Callers pass logical
 * coordinates; each drawing call adds origin_, cuts the result to clip_ and writes only what
 * remains. The constructor confines clip_ to the surface, and that is what keeps pixel indexes in
 * range, so drawing code must go through the clip. What was touched is gathered through Damage
 * into a rectangle the caller owns, shared by canvases made with ClippedTo.
 */
#include "canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace handset::gdi {
namespace {

// Surface rectangles are computed in 64 bits: a logical box may reach the ends of LONG.
struct Span {
    // Right and bottom are exclusive, as in RECT.
    long left, top, right, bottom;
};

Span Intersect(const Span& a, const RECT& b) {
    Span r{std::max<long>(a.left, b.left), std::max<long>(a.top, b.top),
           std::min<long>(a.right, b.right), std::min<long>(a.bottom, b.bottom)};
    // Disjoint inputs would give a negative size. With 0..10 against 20..30, left is 20 and right
    // is 10; raising right to 20 makes the result plainly empty, so loops over it do nothing.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// A premultiplied colour over `dst`.
uint32_t Over(uint32_t dst, uint32_t src, unsigned alpha) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        unsigned d = (dst >> shift) & 0xFF;
        unsigned s = (src >> shift) & 0xFF;
        // The source is already multiplied by its alpha, so only `dst` is scaled, and adding 127
        // rounds the division. With alpha 128, s = 128 and d = 255, the old colour contributes 127
        // and the sum is 255. The cap stops a channel from spilling into its neighbour.
        out |= std::min(255u, s + (d * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

// A colour glyph with its image's top-left at (left, top), drawn within `r` (surface pixels).
void BlendColors(Surface* surface, long left, long top, const Span& r, const Glyph& glyph) {
    for (long sy = r.top; sy < r.bottom; ++sy) {
        // May wrap below zero, since the arithmetic is unsigned; adding sx, which is at least
        // `left`, brings it back. In the top row with left = 10, sx = 10 yields index 0.
        const size_t from = static_cast<size_t>(sy - top) * glyph.width - left;
        uint32_t* row = surface->pixels.data() + sy * surface->width;
        for (long sx = r.left; sx < r.right; ++sx) {
            unsigned alpha = glyph.coverage[from + sx];
            if (alpha != 0)
                row[sx] = Over(row[sx], glyph.colors[from + sx], alpha);
        }
    }
}

#ifdef __SSE2__
// Four pixels of BlendLanes at once, in 16-bit lanes (s * a + d * (255 - a) + 128 stays
// below 65,536); four uncovered pixels are left as they are.
void BlendFour(uint32_t* pixels, const uint8_t* coverage, uint32_t pixel) {
    uint32_t four;
    // Copied bytewise because the coverage pointer need not be aligned to four bytes.
    std::memcpy(&four, coverage, sizeof four);
    if (four == 0)
        return;
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(pixel)), zero);
    __m128i alpha = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
    alpha = _mm_unpacklo_epi16(alpha, alpha);                   // a0 a0 a1 a1 a2 a2 a3 a3
    const __m128i alphaLow = _mm_unpacklo_epi32(alpha, alpha);  // a0 x4, a1 x4
    const __m128i alphaHigh = _mm_unpackhi_epi32(alpha, alpha); // a2 x4, a3 x4
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    auto blend = [&](__m128i d, __m128i a) {
        __m128i x = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(src, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))),
            half);
        // Divides by 255 with rounding, without a division: for s = 255, a = 128, d = 0, x is
        // 32,768, and (32,768 + 128) >> 8 is 128. The sum peaks at 65,407, so the unsigned 16-bit
        // lanes do not overflow.
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    const __m128i low = blend(_mm_unpacklo_epi8(dst, zero), alphaLow);
    const __m128i high = blend(_mm_unpackhi_epi8(dst, zero), alphaHigh);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_packus_epi16(low, high));
}
#endif

} // namespace

Canvas::Canvas(Surface* surface, POINT origin, RECT clip, RECT* damage)
    : surface_(surface), origin_(origin), damage_(damage) {
    // A null surface counts as 0 by 0, which leaves the clip empty, so the drawing methods and
    // Read never reach its pixels.
    Span bounds{0, 0, surface ? surface->width : 0, surface ? surface->height : 0};
    Span r = Intersect(bounds, clip);
    clip_ = RECT{static_cast<LONG>(r.left), static_cast<LONG>(r.top), static_cast<LONG>(r.right),
                 static_cast<LONG>(r.bottom)};
}

// The box is logical while clip_ is in surface pixels, hence the shift by the origin. The copy
// keeps the same surface, origin and damage rectangle, and its clip can only shrink.
Canvas Canvas::ClippedTo(const RECT& box) const {
    Canvas narrower = *this;
    Span onSurface{static_cast<long>(box.left) + origin_.x, static_cast<long>(box.top) + origin_.y,
                   static_cast<long>(box.right) + origin_.x,
                   static_cast<long>(box.bottom) + origin_.y};
    Span r = Intersect(onSurface, clip_);
    narrower.clip_ = RECT{static_cast<LONG>(r.left), static_cast<LONG>(r.top),
                          static_cast<LONG>(r.right), static_cast<LONG>(r.bottom)};
    return narrower;
}

// Grows the damage to one bounding box in surface pixels: 10,10..20,20 joined with 40,5..41,6
// becomes 10,5..41,20. Without a damage rectangle, or for an empty area, nothing is recorded.
void Canvas::Damage(long left, long top, long right, long bottom) {
    if (!damage_ || right <= left || bottom <= top)
        return;
    RECT& d = *damage_;
    // An empty rectangle means nothing has been drawn yet. It is replaced, not joined, or an
    // initial 0,0,0,0 would stretch the damage to the surface's corner.
    if (d.right <= d.left || d.bottom <= d.top) {
        d = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                 static_cast<LONG>(bottom)};
        return;
    }
    d.left = std::min<LONG>(d.left, left);
    d.top = std::min<LONG>(d.top, top);
    d.right = std::max<LONG>(d.right, right);
    d.bottom = std::max<LONG>(d.bottom, bottom);
}

void Canvas::Fill(const RECT& box, COLORREF color) {
    FillLogical(box.left, box.top, box.right, box.bottom, color);
}

// Takes long, not a RECT, because Dot and Line can pass edges just outside the range of LONG.
void Canvas::FillLogical(long left, long top, long right, long bottom, COLORREF color) {
    Span r = Intersect(
        Span{left + origin_.x, top + origin_.y, right + origin_.x, bottom + origin_.y}, clip_);
    uint32_t pixel = PixelFromColor(color);
    for (long y = r.top; y < r.bottom; ++y) {
        uint32_t* row = surface_->pixels.data() + y * surface_->width;
        std::fill(row + r.left, row + r.right, pixel);
    }
    Damage(r.left, r.top, r.right, r.bottom);
}

void Canvas::Plot(int x, int y, COLORREF color) {
    long sx = static_cast<long>(x) + origin_.x;
    long sy = static_cast<long>(y) + origin_.y;
    if (sx < clip_.left || sx >= clip_.right || sy < clip_.top || sy >= clip_.bottom)
        return;
    surface_->pixels[static_cast<size_t>(sy) * surface_->width + sx] = PixelFromColor(color);
    Damage(sx, sy, sx + 1, sy + 1);
}

void Canvas::Dot(int x, int y, int width, COLORREF color) {
    if (width <= 1) {
        Plot(x, y, color);
        return;
    }
    // An even width puts its extra pixel to the right and below: width 3 covers x - 1 to x + 1,
    // width 4 covers x - 1 to x + 2.
    long before = (width - 1) / 2;
    FillLogical(x - before, y - before, x - before + width, y - before + width, color);
}

// The end point is left out, as with GDI's LineTo, so a line from a point to itself draws nothing.
void Canvas::Line(int x0, int y0, int x1, int y1, int width, COLORREF color) {
    if (x0 == x1 && y0 == y1)
        return;
    if (width <= 1 && (x0 == x1 || y0 == y1)) {
        // The usual separator: one fill, clipped, however long the line. The pixels run
        // from the start to the one before the end.
        long lastX = x0 == x1 ? x1 : x1 + (x1 > x0 ? -1L : 1L);
        long lastY = y0 == y1 ? y1 : y1 + (y1 > y0 ? -1L : 1L);
        // Orders the ends, because the line may run backwards: from x = 10 to x = 5, lastX is 6
        // and the fill spans 6 up to but not including 11.
        FillLogical(std::min<long>(x0, lastX), std::min<long>(y0, lastY),
                    std::max<long>(x0, lastX) + 1, std::max<long>(y0, lastY) + 1, color);
        return;
    }
    long dx = std::labs(static_cast<long>(x1) - x0);
    long dy = -std::labs(static_cast<long>(y1) - y0);
    int sx = x0 < x1 ? 1 : -1;
    int sy = y0 < y1 ? 1 : -1;
    // Bresenham's algorithm, with dy held negative so that one error term serves both axes. From
    // (0,0) to (3,1), err starts at 2 and the dots fall on (0,0), (1,0) and (2,1).
    long err = dx + dy;
    int x = x0;
    int y = y0;
    while (x != x1 || y != y1) {
        Dot(x, y, width, color);
        // Taken once before either test, since the first branch changes err and both must judge
        // the same value.
        long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// A glyph with its own colours ignores `color`; otherwise its coverage serves as a mask for
// `color`. The damage is the whole clipped box, uncovered pixels included.
void Canvas::Blend(long x, long y, const Glyph& glyph, COLORREF color) {
    long left = x + origin_.x;
    long top = y + origin_.y;
    Span r = Intersect(Span{left, top, left + glyph.width, top + glyph.rows}, clip_);
    if (!glyph.colors.empty()) {
        BlendColors(surface_, left, top, r, glyph);
        Damage(r.left, r.top, r.right, r.bottom);
        return;
    }
    const uint32_t pixel = PixelFromColor(color);
    const long width = r.right - r.left;
    for (long sy = r.top; sy < r.bottom; ++sy) {
        // Skips the rows and columns the clip cut off: a glyph at left = -2 with the clip starting
        // at 0 is read from its column 2.
        const uint8_t* coverage =
            glyph.coverage.data() + (sy - top) * glyph.width + (r.left - left);
        uint32_t* row = surface_->pixels.data() + sy * surface_->width + r.left;
        long i = 0;
#ifdef __SSE2__
        for (; i + 4 <= width; i += 4)
            BlendFour(row + i, coverage + i, pixel);
#endif
        // Finishes what the groups of four leave over, such as pixels 8 and 9 of a width of 10, or
        // the whole row without SSE2.
        for (; i < width; ++i) {
            const unsigned alpha = coverage[i];
            if (alpha != 0)
                row[i] = alpha == 255 ? pixel : BlendLanes(row[i], pixel, alpha);
        }
    }
    Damage(r.left, r.top, r.right, r.bottom);
}

// Outside the clip it returns false and leaves *color as it was.
bool Canvas::Read(int x, int y, COLORREF* color) const {
    long sx = static_cast<long>(x) + origin_.x;
    long sy = static_cast<long>(y) + origin_.y;
    if (sx < clip_.left || sx >= clip_.right || sy < clip_.top || sy >= clip_.bottom)
        return false;
    // Pixels keep red in bits 16 to 23 while COLORREF keeps it in the lowest byte, so the channels
    // are repacked: 0x00FF8000 reads back as RGB(255, 128, 0).
    uint32_t p = surface_->pixels[static_cast<size_t>(sy) * surface_->width + sx];
    *color = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    return true;
}

} // namespace handset::gdi
