// Drawing and measuring text.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "canvas.h"
#include "drawn_texts.h"
#include "gdi_state.h"
#include "glyph_source.h"
#include "text_layout.h"

using namespace handset::gdi;

namespace {

// Sums are kept in long; where that is wider than LONG, a position beyond the int range stops at
// its limit instead of wrapping to the other side.
LONG Clamp(long v) {
    return static_cast<LONG>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// One line's worth of drawing input. The text is a view and dx a bare pointer, so both must
// outlive the DrawRun call, and a non-null dx needs an entry for each UTF-16 unit. The mnemonic is
// a unit index into the text, with -1 for none.
struct Run {
    std::u16string_view text;
    const INT* dx = nullptr; // per-unit advances, or null for the font's
    int mnemonic = -1;
};

// The run's glyphs with the cell's top-left at (x, y); OPAQUE mode fills the cell first.
long DrawRun(Canvas& canvas, const DeviceContext& dc, long x, long y, const Run& run) {
    const Font& font = *dc.font;
    GlyphSource& source = *font.glyphs;
    const char16_t* s = run.text.data();
    const int n = static_cast<int>(run.text.size());
    std::vector<int> advances;
    std::vector<uint8_t> starts;
    const bool shaped = source.Advances(s, n, &advances, &starts);
    // pens[i] is the left edge of unit i and the extra last entry is the right edge of the cell:
    // advances 5 and 7 from x = 10 give 10, 15, 22 and a width of 12.
    std::vector<long> pens(static_cast<size_t>(n) + 1);
    pens[0] = x;
    for (int i = 0; i < n; ++i)
        pens[i + 1] = pens[i] + (run.dx ? run.dx[i] : advances[static_cast<size_t>(i)]);
    const long width = pens[n] - x;

    // The background goes first, or it would paint over the glyphs. It spans the whole advance
    // width and one font height.
    if (dc.bkMode == OPAQUE)
        canvas.Fill(RECT{Clamp(x), Clamp(y), Clamp(pens[n]), Clamp(y + font.height)}, dc.bkColor);
    const long baseline = y + font.ascent;
    if (shaped) {
        // Shaped glyphs keep their own places: advances given per unit cannot move
        // the parts of a cluster apart.
        for (const PlacedGlyph& placed : source.Shaped(run.text).glyphs) {
            // Placed offsets are in 64ths of a pixel; adding 32 before the shift rounds to the
            // nearest, so 95 becomes 1 and 96 becomes 2. The y offset is subtracted because it
            // points up while canvas rows grow downwards.
            const Glyph& glyph = placed.face->GlyphAt(placed.index);
            if (glyph.width > 0)
                canvas.Blend(x + ((placed.x + 32) >> 6) + glyph.left,
                             baseline - ((placed.y + 32) >> 6) - glyph.top, glyph, dc.textColor);
        }
    } else {
        for (int i = 0; i < n;) {
            // A code point of two units draws one glyph, at the pen of its first unit.
            int units;
            char32_t cp = CodePointAt(s, i, n, &units);
            const Glyph& glyph = source.FaceFor(cp).GlyphOf(cp);
            if (glyph.width > 0)
                canvas.Blend(pens[i] + glyph.left, baseline - glyph.top, glyph, dc.textColor);
            i += units;
        }
    }
    // The underline is one pixel high, one row below the baseline: with y = 20 and an ascent of 12
    // it fills row 33, from the unit's pen to the next one.
    if (run.mnemonic >= 0 && run.mnemonic < n) {
        long underline = y + font.ascent + 1;
        canvas.Fill(RECT{Clamp(pens[run.mnemonic]), Clamp(underline), Clamp(pens[run.mnemonic + 1]),
                         Clamp(underline + 1)},
                    dc.textColor);
    }
    return width;
}

int TextLength(LPCWSTR text) {
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

// Stores an owned copy of the text with the colours and font in use now, so the record outlasts
// the caller's buffer.
void Record(const DeviceContext& dc, std::u16string_view text, const RECT& rect) {
    const Font& font = *dc.font;
    RecordDrawnText(dc,
                    DrawnText{std::u16string(text),
                              rect,
                              dc.textColor,
                              dc.bkColor,
                              dc.bkMode,
                              font.face,
                              font.height,
                              font.weight,
                              {}},
                    font.glyphs);
}

// Null also when the context has no font or the font no glyphs, so callers may dereference both
// without a test. They hold GdiMutex from before this call until they are done with the pointer.
DeviceContext* TextDC(HDC hdc) {
    DeviceContext* dc = FindDC(hdc);
    return dc && dc->font && dc->font->glyphs ? dc : nullptr;
}

} // namespace

int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    if (!rect || (!text && count != 0))
        return 0;
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = TextDC(hdc);
    if (!dc)
        return 0;
    // A negative count means null-terminated text; the test at the top has already turned away a
    // null pointer here.
    if (count < 0)
        count = TextLength(text);
    std::u16string_view view(text ? text : u"", static_cast<size_t>(count));
    const RECT box = *rect;
    const bool calculate = format & DT_CALCRECT;
    if (!calculate)
        Record(*dc, view, box);
    // Layout would give an empty text one empty line, and so a height of one font line; returning
    // here makes it zero.
    if (count == 0) {
        if (calculate) {
            rect->right = rect->left;
            rect->bottom = rect->top;
        }
        return 0;
    }

    const Font& font = *dc->font;
    // Widened before subtracting so that extreme edges do not overflow int; a rectangle with right
    // before left counts as zero wide.
    const long boxWidth = std::max<long>(0, static_cast<long>(box.right) - box.left);
    std::vector<TextLine> lines = LayOutText(view, format, boxWidth, *font.glyphs);
    const long total = static_cast<long>(lines.size()) * font.height;
    if (calculate) {
        long widest = 0;
        for (const TextLine& line : lines)
            widest = std::max(widest, line.width);
        // Left and top stay put. Three lines of height 16 from top 10 set the bottom to 58 and
        // return 48.
        rect->right = Clamp(box.left + widest);
        rect->bottom = Clamp(box.top + total);
        return static_cast<int>(std::min<long>(total, INT_MAX));
    }

    long y = box.top;
    const bool single = format & DT_SINGLELINE;
    // Vertical alignment applies to single lines only, and centring wins over bottom. In a box
    // from 10 to 50 a font of height 16 starts at 10 + (40 - 16) / 2 = 22; a font taller than the
    // box starts above it.
    if (single && (format & DT_VCENTER)) {
        y = box.top + (static_cast<long>(box.bottom) - box.top - font.height) / 2;
    } else if (single && (format & DT_BOTTOM)) {
        y = static_cast<long>(box.bottom) - font.height;
    }
    const long firstY = y;
    Canvas canvas = CanvasOf(*dc);
    if (!(format & DT_NOCLIP))
        canvas = canvas.ClippedTo(box);
    for (const TextLine& line : lines) {
        long x = box.left;
        // Each line is aligned by its own width. One wider than the box hangs over both sides when
        // centred: 130 in a box of 100 starts 15 pixels to the left.
        if (format & DT_CENTER) {
            x = box.left + (boxWidth - line.width) / 2;
        } else if (format & DT_RIGHT) {
            x = static_cast<long>(box.right) - line.width;
        }
        DrawRun(canvas, *dc, x, y, Run{line.text, nullptr, line.mnemonic});
        y += font.height;
    }
    // An aligned single line returns the distance from the box's top to the text's bottom, 22 + 16
    // - 10 = 28 in the centred case above; otherwise it is the height of the lines.
    long drawn = single && (format & (DT_VCENTER | DT_BOTTOM)) ? firstY + total - box.top : total;
    return static_cast<int>(std::clamp<long>(drawn, 0, INT_MAX));
}

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                        UINT count, const INT* dx) {
    if (!text && count != 0)
        return FALSE;
    // DrawRun counts in int, where a larger count would turn negative.
    if (count > static_cast<UINT>(INT_MAX))
        return FALSE;
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = TextDC(hdc);
    if (!dc)
        return FALSE;
    std::u16string_view view(text ? text : u"", count);
    Canvas canvas = CanvasOf(*dc);
    // The fill comes before clipping and drawing, and earlier texts are forgotten before this one
    // is recorded, so the new text is not among them. With a count of zero this still fills the
    // rectangle.
    if (rect && (options & ETO_OPAQUE)) {
        canvas.Fill(*rect, dc->bkColor);
        ForgetCoveredTexts(*dc, *rect);
    }
    if (rect && (options & ETO_CLIPPED))
        canvas = canvas.ClippedTo(*rect);
    long width = DrawRun(canvas, *dc, x, y, Run{view, dx, -1});
    // A rectangle that fills or clips is what gets recorded; otherwise it is the text's own cell,
    // from (x, y) by the drawn width and the font height.
    RECT recorded =
        rect && (options & (ETO_OPAQUE | ETO_CLIPPED))
            ? *rect
            : RECT{x, y, Clamp(x + width), Clamp(static_cast<long>(y) + dc->font->height)};
    if (count > 0)
        Record(*dc, view, recorded);
    return TRUE;
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
    // Tested before the cast, which would turn a negative count into a huge one.
    if (count < 0)
        return FALSE;
    return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit,
                                  LPINT dx, LPSIZE size) {
    if (count < 0 || (!text && count > 0))
        return FALSE;
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = TextDC(hdc);
    if (!dc)
        return FALSE;
    GlyphSource& source = *dc->font->glyphs;
    long width = 0;
    // Without fit or dx no per-unit advances are needed, only the total.
    if (!fit && !dx) {
        width = source.MeasurePrefix(text, count);
    } else {
        // A character (a cluster, in shaped text) fits whole or not at all.
        std::vector<int> advances;
        std::vector<uint8_t> starts;
        source.Advances(text, count, &advances, &starts);
        int fitted = 0;
        // The loop runs past maxExtent because dx and size cover the whole text: advances 5, 7, 6
        // give dx 5, 12, 18, and a maxExtent of 13 gives a fit of 2. dx therefore needs room for
        // count entries.
        for (int i = 0; i < count; ++i) {
            width += advances[static_cast<size_t>(i)];
            if (dx)
                dx[i] = Clamp(width);
            const bool ends = i + 1 == count || starts[static_cast<size_t>(i) + 1];
            if (width <= maxExtent && ends)
                fitted = i + 1;
        }
        if (fit)
            *fit = fitted;
    }
    if (size)
        *size = SIZE{Clamp(width), dc->font->height};
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
    return GetTextExtentExPointW(hdc, text, count, 0, nullptr, nullptr, size);
}
