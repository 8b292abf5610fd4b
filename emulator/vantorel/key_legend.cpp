#include "key_legend.h"

#include <windows.h>

#include <string_view>

#include "handset/screen.h"

namespace vantorel {
namespace {

constexpr std::u16string_view kText = u"F1 F2 soft keys \u00b7 Enter action \u00b7 Esc Back";
constexpr COLORREF kBackground = RGB(0x30, 0x30, 0x30);
constexpr COLORREF kForeground = RGB(0xE0, 0xE0, 0xE0);

HFONT LegendFont(int height) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    return CreateFontIndirectW(&font);
}

} // namespace

handset::gdi::Surface KeyLegend(int scale) {
    const int width = handset::screen::kWidth * scale;
    const int height = kLegendHeight * scale;
    handset::gdi::Surface legend;
    legend.Resize(width, height, handset::gdi::PixelFromColor(kBackground));
    HDC dc =
        handset::gdi::CreateSurfaceDC(&legend, POINT{0, 0}, RECT{0, 0, width, height}, nullptr);

    // The largest font whose text fits the width, with a margin on both sides.
    HFONT font = nullptr;
    for (int size = height - 2 * scale; size >= 6; --size) {
        HFONT candidate = LegendFont(size);
        HGDIOBJ previous = SelectObject(dc, candidate);
        SIZE extent{};
        GetTextExtentPoint32W(dc, kText.data(), static_cast<int>(kText.size()), &extent);
        SelectObject(dc, previous);
        if (extent.cx <= width - 4 * scale || size == 6) {
            font = candidate;
            break;
        }
        DeleteObject(candidate);
    }
    HGDIOBJ previous = SelectObject(dc, font);
    SetTextColor(dc, kForeground);
    SetBkMode(dc, TRANSPARENT);
    RECT rect{0, 0, width, height};
    DrawTextW(dc, kText.data(), static_cast<int>(kText.size()), &rect,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, previous);
    DeleteObject(font);
    handset::gdi::DeleteSurfaceDC(dc);
    return legend;
}

} // namespace vantorel
