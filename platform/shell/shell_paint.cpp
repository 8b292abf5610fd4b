// Drawing the soft-key bar along the bottom of the screen and the open popup menus
// above it.
#include <algorithm>
#include <string>

#include "handset/window_hooks.h"
#include "shell_parts.h"
#include "shell_snapshot.h"

namespace handset::shell {

namespace {

// Everything here is in screen pixels. The bar takes rows 200 to 219, and popups are placed
// upwards from kBarTop.
constexpr int kScreenWidth = 176;
constexpr int kBarTop = 200;
constexpr int kBarBottom = 220;
constexpr int kBarMargin = 4;
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 7;
// Leaves room for the check mark, which ends 11 pixels from the popup's left edge.
constexpr int kTextLeft = 14;
constexpr int kArrowRoom = 12;
constexpr int kMinPopupWidth = 80;
constexpr int kNestedOverlap = 4;

constexpr COLORREF kBarTopColor = RGB(0, 78, 152);
constexpr COLORREF kBarBottomColor = RGB(0, 40, 100);
constexpr COLORREF kBarText = RGB(255, 255, 255);
constexpr COLORREF kBarGreyed = RGB(130, 150, 180);

// The font is made on the first call and kept for the life of the process, so callers select it
// but must not delete it.
HFONT SoftKeyFont() {
    static HFONT font = [] {
        LOGFONTW face{};
        GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(face), &face);
        face.lfHeight = 15;
        face.lfWeight = FW_BOLD;
        return CreateFontIndirectW(&face);
    }();
    return font;
}

HFONT MenuFont() {
    static HFONT font = [] {
        LOGFONTW face{};
        GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(face), &face);
        face.lfHeight = 15;
        face.lfWeight = FW_NORMAL;
        return CreateFontIndirectW(&face);
    }();
    return font;
}

// FillRect leaves out the right and bottom edges, so a rectangle from y to y + 1 paints exactly
// one row.
void Fill(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void DrawLabel(HDC dc, const std::u16string& text, RECT box, UINT format) {
    // DT_NOPREFIX draws an '&' in the text as it is instead of underlining the next letter.
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &box,
              format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void PaintSoftKeys(HDC dc, HWND foreground) {
    // State is taken as a snapshot first, so that the GDI calls below run without ShellMutex().
    ShellSnapshot snapshot = TakeSnapshot(foreground);
    for (int y = kBarTop; y < kBarBottom; ++y) {
        int t = y - kBarTop;
        int span = kBarBottom - kBarTop;
        // Each channel moves in a straight line from the top colour to the bottom one. Halfway, at
        // t = 10 of 20, green is 78 - 19 = 59 and blue 152 - 26 = 126. Multiplying before dividing
        // matters, as t / span alone is 0 in integers.
        COLORREF color = RGB(GetRValue(kBarTopColor) +
                                 (GetRValue(kBarBottomColor) - GetRValue(kBarTopColor)) * t / span,
                             GetGValue(kBarTopColor) +
                                 (GetGValue(kBarBottomColor) - GetGValue(kBarTopColor)) * t / span,
                             GetBValue(kBarTopColor) +
                                 (GetBValue(kBarBottomColor) - GetBValue(kBarTopColor)) * t / span);
        Fill(dc, {0, y, kScreenWidth, y + 1}, color);
    }
    HGDIOBJ oldFont = SelectObject(dc, SoftKeyFont());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < snapshot.keys.size() && i < 2; ++i) {
        const SoftKey& key = snapshot.keys[i];
        SetTextColor(dc, key.enabled ? kBarText : kBarGreyed);
        // Each label gets half of the bar inside the margins: 4 to 88 for the left key and 88 to
        // 172 for the right.
        RECT box = {kBarMargin, kBarTop, kScreenWidth - kBarMargin, kBarBottom};
        if (i == 0) {
            box.right = kScreenWidth / 2;
        } else {
            box.left = kScreenWidth / 2;
        }
        DrawLabel(dc, key.text, box, i == 0 ? DT_LEFT : DT_RIGHT);
    }
    SelectObject(dc, oldFont);
}

int ItemHeight(const MenuItem& item) {
    return item.IsSeparator() ? kSeparatorHeight : kItemHeight;
}

int PopupHeight(const LevelSnapshot& level) {
    // The 2 is the frame, one pixel above the items and one below. Three items and a separator
    // make 2 + 54 + 7 = 63.
    int height = 2;
    for (const MenuItem& item : level.items) {
        height += ItemHeight(item);
    }
    return height;
}

// Measures with the font selected in `dc`, so the menu font has to be selected before the call. A
// widest text of 100 pixels gives 100 + 14 + 12 = 126; the cap at the screen width also keeps the
// clamp in PaintMenus valid.
int PopupWidth(HDC dc, const LevelSnapshot& level) {
    int width = kMinPopupWidth;
    for (const MenuItem& item : level.items) {
        SIZE size{};
        GetTextExtentPoint32W(dc, item.text.data(), static_cast<int>(item.text.size()), &size);
        width = std::max(width, static_cast<int>(size.cx) + kTextLeft + kArrowRoom);
    }
    return std::min(width, kScreenWidth);
}

void DrawCheck(HDC dc, int x, int y, COLORREF color) {
    static const POINT kShape[] = {{0, 4}, {2, 6}, {7, 1}};
    for (int pass = 0; pass < 2; ++pass) { // two pixels thick
        HPEN pen = CreatePen(PS_SOLID, 1, color);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, x + kShape[0].x, y + kShape[0].y + pass, nullptr);
        LineTo(dc, x + kShape[1].x, y + kShape[1].y + pass);
        // LineTo does not draw its end point, so the stroke aims one pixel further along the
        // diagonal, to (8, 0), to include (7, 1).
        LineTo(dc, x + kShape[2].x + 1, y + kShape[2].y + pass - 1);
        // The pen has to leave the device context before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

void DrawArrow(HDC dc, int x, int middle, COLORREF color) {
    for (int i = 0; i < 4; ++i) {
        // Four columns of 7, 5, 3 and 1 pixels form a triangle pointing right.
        Fill(dc, {x + i, middle - 3 + i, x + i + 1, middle + 4 - i}, color);
    }
}

// Draws one popup with its top-left corner at (left, top); answers the top of each item.
std::vector<int> DrawPopup(HDC dc, const LevelSnapshot& level, int left, int top, int width) {
    int height = PopupHeight(level);
    // The full rectangle is painted in the frame colour and then covered one pixel further in,
    // which leaves the border.
    Fill(dc, {left, top, left + width, top + height}, GetSysColor(COLOR_WINDOWFRAME));
    Fill(dc, {left + 1, top + 1, left + width - 1, top + height - 1}, GetSysColor(COLOR_MENU));
    std::vector<int> tops;
    int y = top + 1;
    for (size_t i = 0; i < level.items.size(); ++i) {
        const MenuItem& item = level.items[i];
        // Separators get an entry too, so the list can be indexed by a highlight.
        tops.push_back(y);
        RECT row = {left + 1, y, left + width - 1, y + ItemHeight(item)};
        if (item.IsSeparator()) {
            int middle = y + kSeparatorHeight / 2;
            Fill(dc, {row.left + 2, middle, row.right - 2, middle + 1},
                 GetSysColor(COLOR_BTNSHADOW));
        } else {
            bool highlighted = static_cast<int>(i) == level.highlight;
            if (highlighted) {
                Fill(dc, row, GetSysColor(COLOR_HIGHLIGHT));
            }
            // Greyed wins over highlighted, and the check mark and arrow take the same colour as
            // the text.
            COLORREF color = !item.IsEnabled() ? GetSysColor(COLOR_GRAYTEXT)
                             : highlighted     ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                               : GetSysColor(COLOR_MENUTEXT);
            SetTextColor(dc, color);
            if (item.IsChecked()) {
                DrawCheck(dc, row.left + 3, y + 5, color);
            }
            DrawLabel(dc, item.text,
                      {left + kTextLeft, y, left + width - kArrowRoom, y + kItemHeight}, DT_LEFT);
            if (item.popup != nullptr) {
                DrawArrow(dc, left + width - kArrowRoom + 3, y + kItemHeight / 2, color);
            }
        }
        y += ItemHeight(item);
    }
    return tops;
}

void PaintMenus(HDC dc, HWND foreground) {
    ShellSnapshot snapshot = TakeSnapshot(foreground);
    if (snapshot.levels.empty()) {
        return;
    }
    // Selected before any width is measured, since PopupWidth relies on it.
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    bool fromRight = snapshot.openedBy == 1;
    int left = 0;
    int top = 0;
    int width = 0;
    std::vector<int> tops;
    for (size_t i = 0; i < snapshot.levels.size(); ++i) {
        const LevelSnapshot& level = snapshot.levels[i];
        int newWidth = PopupWidth(dc, level);
        int height = PopupHeight(level);
        if (i == 0) {
            left = fromRight ? kScreenWidth - newWidth : 0;
            // The first popup stands on the bar: with three items it is 56 high and starts at row
            // 144.
            top = kBarTop - height;
        } else {
            // A nested popup opens beside the item that holds it, towards the middle of
            // the screen, overlapping its parent only where the screen is too narrow.
            const LevelSnapshot& parent = snapshot.levels[i - 1];
            // At this point `tops` still belongs to the parent. Going one pixel up allows for the
            // frame, so the first nested item lines up with the parent's highlighted one. Without
            // a highlight the parent's top is kept.
            top = parent.highlight >= 0 ? tops[static_cast<size_t>(parent.highlight)] - 1 : top;
            // `left` and `width` are still the parent's. From the left, a parent at 0 that is 100
            // wide puts the nested popup at 96; from the right, a parent at 76 and a new width of
            // 80 give 0.
            left = fromRight ? left - newWidth + kNestedOverlap : left + width - kNestedOverlap;
            top = std::min(top, kBarTop - height);
        }
        // Pushes the popup back on the screen: 100 wide at 96 would end at 196, so it moves to 76.
        left = std::clamp(left, 0, kScreenWidth - newWidth);
        // Comes after the upward shift, so a tall popup keeps its first items in view.
        top = std::max(top, 0);
        // Updated only now, because the next level needs this one's width and item tops to place
        // itself.
        width = newWidth;
        tops = DrawPopup(dc, level, left, top, width);
    }
    SelectObject(dc, oldFont);
}

} // namespace

// The bar and the menus are separate layers, and each painter takes its own snapshot when it is
// called.
void InstallPainters() {
    user::AddScreenPainter(user::Layer::SoftKeys, PaintSoftKeys);
    user::AddScreenPainter(user::Layer::Menu, PaintMenus);
}

} // namespace handset::shell
