// Painting the list box: rows of strings, or as a spin box the chosen string between
// two arrows.
#include <commctrl.h>

#include "listbox_state.h"
#include "paint_util.h"

namespace handset::controls {

namespace {

// Pixels kept free at each side for an arrow, whether or not the arrows are drawn.
constexpr int kArrowWidth = 8;
constexpr int kTextMargin = 2;

// The stock font stands in until WM_SETFONT supplies one. Stock objects need no deletion.
HFONT FontOf(const ListBoxState& state) {
    return state.font != nullptr ? state.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// A small solid triangle pointing left or right, centred in `box`.
void DrawArrow(HDC dc, const RECT& box, bool left, COLORREF color) {
    int middle = (box.top + box.bottom) / 2;
    int centre = (box.left + box.right) / 2;
    // Draws four columns, 1, 3, 5 and 7 pixels high, starting at the tip. With centre 4 a left
    // arrow fills x = 2 to 5 and a right arrow x = 5 down to 2. The +1 terms are there because a
    // RECT excludes its right and bottom edges.
    for (int i = 0; i < 4; ++i) {
        int x = left ? centre - 2 + i : centre + 1 - i;
        RECT column = {x, middle - i, x + 1, middle + i + 1};
        FillSolid(dc, column, color);
    }
}

// DT_NOPREFIX keeps an ampersand in a string as a plain character, and text too wide for the box
// ends in an ellipsis.
void DrawText(HDC dc, const std::u16string& text, RECT box, UINT extra) {
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &box,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | extra);
}

void PaintSpinBox(HDC dc, const RECT& client, const ListBoxState& state) {
    COLORREF back = GetSysColor(state.focused ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF fore = GetSysColor(state.focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    FillSolid(dc, client, back);
    SetTextColor(dc, fore);
    SetBkMode(dc, TRANSPARENT);
    // With no selection the middle stays blank. In a client 100 wide the text gets x = 10 to 90,
    // clear of both arrows.
    if (state.Has(state.selection)) {
        RECT box = {client.left + kArrowWidth + kTextMargin, client.top,
                    client.right - kArrowWidth - kTextMargin, client.bottom};
        DrawText(dc, state.items[state.selection].text, box, DT_CENTER);
    }
    // With one string or none there is nothing to step to, so no arrows appear.
    if (state.Count() > 1) {
        DrawArrow(dc, {client.left, client.top, client.left + kArrowWidth, client.bottom}, true,
                  fore);
        DrawArrow(dc, {client.right - kArrowWidth, client.top, client.right, client.bottom}, false,
                  fore);
    }
}

void PaintRows(HWND window, HDC dc, const RECT& client, const ListBoxState& state) {
    FillSolid(dc, client, GetSysColor(COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    int height = ListBoxRowHeight(window, state);
    for (int i = state.top; i < state.Count(); ++i) {
        RECT row = {client.left, (i - state.top) * height, client.right,
                    (i - state.top + 1) * height};
        // Stops at the first row wholly below the client area; a row that is cut off at the bottom
        // is still drawn.
        if (row.top >= client.bottom) {
            break;
        }
        bool selected = i == state.selection;
        if (selected) {
            FillSolid(dc, row, GetSysColor(COLOR_HIGHLIGHT));
        }
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        // Indented only after the highlight is filled, so the highlight spans the full width.
        row.left += kTextMargin;
        DrawText(dc, state.items[i].text, row, 0);
    }
}

} // namespace

// Measures the font on a temporary DC, whose old font goes back before the release. The zeroed
// metrics and the 2 added pixels keep the result above zero if the query fails, and RowsShown
// divides by it.
int ListBoxRowHeight(HWND window, const ListBoxState& state) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, FontOf(state));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return metrics.tmHeight + 2;
}

// BeginPaint and EndPaint must enclose the drawing: they validate the window, and without them
// WM_PAINT would keep coming.
void PaintListBox(HWND window, const ListBoxState& state, bool spinBox) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    ResetDc(dc, FontOf(state));
    if (spinBox) {
        PaintSpinBox(dc, client, state);
    } else {
        PaintRows(window, dc, client, state);
    }
    EndPaint(window, &paint);
}

} // namespace handset::controls
