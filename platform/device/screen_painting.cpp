/*
 * Draws the parts of the screen that belong to no window: the caption bar, the soft key bar's
 * background and message boxes. The drawing goes through GDI calls on the caller's device context,
 * in screen coordinates. Fill and Text do the painting and leave the context's font, colour and
 * mode as they found them, so the order of calls matters only for what covers what. A message box
 * measures its text first and then paints from the frame inwards.
 */
#include "screen_painting.h"

#include "handset/screen.h"

namespace handset::screen {
namespace {

constexpr COLORREF kBarColor = RGB(0, 51, 119);
constexpr COLORREF kBarText = RGB(255, 255, 255);
constexpr COLORREF kBoxFrame = RGB(0, 0, 0);
constexpr COLORREF kBoxBody = RGB(255, 255, 255);
constexpr COLORREF kBoxText = RGB(0, 0, 0);
constexpr COLORREF kWarning = RGB(240, 176, 0);
constexpr COLORREF kInformation = RGB(0, 90, 200);

constexpr int kBoxMargin = 6;
constexpr int kBoxCaptionHeight = 18;
constexpr int kIconSize = 16;

// The fonts live as long as the process.
HFONT Font(int height, int weight) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    const char16_t face[] = u"Nina";
    // The array's end lies past its terminator, so the copied name is terminated.
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return CreateFontIndirectW(&font);
}

HFONT BarFont() {
    // Made on first use and kept, so that drawing again and again creates no further fonts.
    static HFONT font = Font(16, FW_BOLD);
    return font;
}

HFONT TextFont() {
    static HFONT font = Font(15, FW_NORMAL);
    return font;
}

void Fill(HDC dc, RECT rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Puts back what it selected, so one text's font or colour does not leak into the next drawing on
// the same context.
void Text(HDC dc, const std::u16string& text, RECT rect, UINT format, HFONT font, COLORREF color) {
    HGDIOBJ oldFont = SelectObject(dc, font);
    COLORREF oldColor = SetTextColor(dc, color);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
    SelectObject(dc, oldFont);
}

// A warning triangle with "!" or an information square with "i".
void DrawIcon(HDC dc, int x, int y, UINT icon) {
    if (icon == MB_ICONWARNING) {
        for (int row = 0; row < kIconSize; ++row) {
            // The triangle widens by two pixels every second row: row 0 covers x + 7 to x + 9, and
            // row 15 has half 7 and covers the full 16 pixels from x.
            int half = row / 2;
            Fill(dc,
                 RECT{x + kIconSize / 2 - half - 1, y + row, x + kIconSize / 2 + half + 1,
                      y + row + 1},
                 kWarning);
        }
        Text(dc, u"!", RECT{x, y + 3, x + kIconSize, y + kIconSize},
             DT_CENTER | DT_SINGLELINE | DT_NOPREFIX, BarFont(), kBoxText);
    } else if (icon == MB_ICONINFORMATION) {
        Fill(dc, RECT{x, y, x + kIconSize, y + kIconSize}, kInformation);
        Text(dc, u"i", RECT{x, y, x + kIconSize, y + kIconSize},
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, BarFont(), kBarText);
    }
}

} // namespace

void DrawCaptionBar(HDC dc, const std::u16string& caption) {
    Fill(dc, RECT{0, 0, kWidth, kCaptionHeight}, kBarColor);
    Text(dc, caption, RECT{4, 0, kWidth - 4, kCaptionHeight},
         DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, BarFont(), kBarText);
}

void DrawSoftKeyBarBackground(HDC dc) {
    Fill(dc, RECT{0, kSoftKeyTop, kWidth, kHeight}, kBarColor);
}

// Centres the box between the bars and takes over the soft key bar for its buttons. `type` packs
// the icon and the buttons into separate bit fields, hence the masks; an icon other than the two
// known ones is neither drawn nor given room.
void DrawMessageBox(HDC dc, const std::u16string& caption, const std::u16string& text, UINT type) {
    const UINT icon = type & MB_ICONMASK;
    const bool hasIcon = icon == MB_ICONWARNING || icon == MB_ICONINFORMATION;
    const int left = 8;
    const int right = kWidth - 8;
    // The text starts at 8 + 6 = 14 without an icon and at 14 + 16 + 6 = 36 with one.
    const int textLeft = left + kBoxMargin + (hasIcon ? kIconSize + kBoxMargin : 0);
    const int textRight = right - kBoxMargin;

    // Measure the wrapped text to size the box; it never grows past the client area.
    RECT measure{textLeft, 0, textRight, 0};
    // Measuring must use the font, width and wrapping flags of the drawing below, or the lines
    // would break elsewhere and the height would not fit.
    HGDIOBJ oldFont = SelectObject(dc, TextFont());
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure,
              DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT);
    SelectObject(dc, oldFont);
    const int clientHeight = kSoftKeyTop - kCaptionHeight;
    // The body is at least as high as an icon: empty text gives 16 + 12 = 28, and the box is then
    // 18 + 28 + 2 = 48 high.
    int bodyHeight = std::max<int>(measure.bottom - measure.top, kIconSize) + 2 * kBoxMargin;
    // The cap leaves 4 pixels free above and below the tallest box. Longer text is cut off at the
    // bottom.
    int height = std::min(kBoxCaptionHeight + bodyHeight + 2, clientHeight - 8);
    const int top = kCaptionHeight + (clientHeight - height) / 2;
    const int bottom = top + height;

    // Filled whole in the frame colour; the caption and body painted over it stop one pixel short
    // of the edges, which leaves the frame.
    Fill(dc, RECT{left, top, right, bottom}, kBoxFrame);
    Fill(dc, RECT{left + 1, top + 1, right - 1, top + kBoxCaptionHeight}, kBarColor);
    Text(dc, caption, RECT{left + 4, top + 1, right - 4, top + kBoxCaptionHeight},
         DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS, BarFont(), kBarText);
    const int bodyTop = top + kBoxCaptionHeight;
    Fill(dc, RECT{left + 1, bodyTop, right - 1, bottom - 1}, kBoxBody);
    if (hasIcon) {
        DrawIcon(dc, left + kBoxMargin, bodyTop + kBoxMargin, icon);
    }
    Text(dc, text, RECT{textLeft, bodyTop + kBoxMargin, textRight, bottom - 1 - kBoxMargin},
         DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX, TextFont(), kBoxText);

    // Covers labels already drawn in the bar, so that only the box's own buttons show. With
    // several boxes, the one drawn last decides.
    DrawSoftKeyBarBackground(dc);
    Text(dc, u"OK", RECT{4, kSoftKeyTop, kWidth / 2, kHeight}, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
         BarFont(), kBarText);
    // Only MB_OKCANCEL gets a second label; other types show just "OK".
    if ((type & MB_TYPEMASK) == MB_OKCANCEL) {
        Text(dc, u"Cancel", RECT{kWidth / 2, kSoftKeyTop, kWidth - 4, kHeight},
             DT_RIGHT | DT_VCENTER | DT_SINGLELINE, BarFont(), kBarText);
    }
}

} // namespace handset::screen
