/*
 * Renders text into GDI surfaces for the handset's window. One function paints a two-line key
 * legend on a dark background, trying smaller and smaller fonts until both lines fit; the other
 * paints a key's label in white on a zeroed surface, so that the result serves as a coverage mask.
 * Both draw through a device context opened on the surface, and close it before handing the
 * surface to the caller.
 */
#include "key_legend.h"

#include <windows.h>

#include "handset/screen.h"

namespace vantorel {
namespace {

// Two lines, so that the text is large enough to read under a bare screen at scale 1.
constexpr std::u16string_view kLines[] = {
    u"F1 F2 soft keys \u00b7 Enter action",
    u"Esc Back \u00b7 arrows \u00b7 keys type",
};
constexpr COLORREF kBackground = RGB(0x30, 0x30, 0x30);
constexpr COLORREF kForeground = RGB(0xE0, 0xE0, 0xE0);

HFONT Font(int height, int weight = FW_NORMAL) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    return CreateFontIndirectW(&font);
}

// Puts the previous font back before returning, because GDI fonts must not be deleted while
// selected and the callers delete theirs right after drawing.
void Draw(HDC dc, std::u16string_view text, RECT rect, HFONT font, UINT format) {
    HGDIOBJ previous = SelectObject(dc, font);
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rect, format);
    SelectObject(dc, previous);
}

} // namespace

handset::gdi::Surface KeyLegend(int scale) {
    const int width = handset::screen::kWidth * scale;
    const int height = kLegendHeight * scale;
    const int lineHeight = height / 2;
    handset::gdi::Surface legend;
    legend.Resize(width, height, handset::gdi::PixelFromColor(kBackground));
    HDC dc =
        handset::gdi::CreateSurfaceDC(&legend, POINT{0, 0}, RECT{0, 0, width, height}, nullptr);

    // The largest font in which both lines fit the width, with a margin on both sides.
    HFONT font = nullptr;
    // Size 6 is accepted even if a line is still too wide, so the search ends with a font rather
    // than with none. Each rejected candidate is deleted here; the chosen one lives until both
    // lines are drawn.
    for (int size = lineHeight - scale; size >= 6; --size) {
        HFONT candidate = Font(size);
        HGDIOBJ previous = SelectObject(dc, candidate);
        bool fits = true;
        for (std::u16string_view line : kLines) {
            SIZE extent{};
            GetTextExtentPoint32W(dc, line.data(), static_cast<int>(line.size()), &extent);
            // The text is centred, so 4 * scale leaves 2 * scale free on either side: at scale 2,
            // 4 pixels each.
            fits = fits && extent.cx <= width - 4 * scale;
        }
        SelectObject(dc, previous);
        if (fits || size == 6) {
            font = candidate;
            break;
        }
        DeleteObject(candidate);
    }
    SetTextColor(dc, kForeground);
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < 2; ++i) {
        Draw(dc, kLines[i], RECT{0, i * lineHeight, width, (i + 1) * lineHeight}, font,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    DeleteObject(font);
    handset::gdi::DeleteSurfaceDC(dc);
    return legend;
}

handset::gdi::Surface KeyLabel(std::u16string_view label, std::u16string_view letters, int width,
                               int height, int scale) {
    handset::gdi::Surface mask;
    mask.Resize(width, height, 0);
    HDC dc = handset::gdi::CreateSurfaceDC(&mask, POINT{0, 0}, RECT{0, 0, width, height}, nullptr);
    SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
    // An opaque text background would be painted into the mask along with the glyphs.
    SetBkMode(dc, TRANSPARENT);
    HFONT big = Font(9 * scale, FW_BOLD);
    HFONT small = Font(7 * scale);
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (letters.empty()) {
        Draw(dc, label, RECT{0, 0, width, height}, big, format);
    } else {
        // The digit on the left half, its letters beside it, as keypads print them.
        Draw(dc, label, RECT{0, 0, width / 2 - scale, height}, big,
             DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        // The halves keep scale pixels off the middle: at scale 2, in a key 40 wide, the digit
        // ends at 18 and the letters start at 22.
        Draw(dc, letters, RECT{width / 2 + scale, 0, width, height}, small,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    DeleteObject(big);
    DeleteObject(small);
    handset::gdi::DeleteSurfaceDC(dc);
    return mask;
}

} // namespace vantorel
