// Painting the list view: the background, then every visible row that needs painting
// again, each announced to the parent by custom draw and then drawn by the parent (owner
// draw) or by the view itself.
#include <commctrl.h>

#include <algorithm>

#include "listview_state.h"
#include "notify.h"
#include "paint_util.h"

namespace handset::controls {

namespace {

constexpr COLORREF kGradientTop = RGB(255, 255, 255);
constexpr COLORREF kGradientBottom = RGB(214, 227, 243);
constexpr int kScrollMarkWidth = 4;
constexpr int kCellMargin = 2;

struct RowPaint {
    int row;
    RECT rect;
    bool selected; // and the selection is shown
    bool focused;  // the focused row of the focused view
};

UINT CustomDrawState(const RowPaint& row) {
    return (row.selected ? CDIS_SELECTED : 0) | (row.focused ? CDIS_FOCUS : 0);
}

// Announces a row; answers whether the view should still draw it. Leaves in the DC the
// font and colours the row is drawn with.
bool AnnounceRow(HWND window, const ListViewState& state, HDC dc, HFONT font, const RowPaint& row) {
    // Starts from the view's own font and colours, so nothing a parent selected for the previous
    // row carries over into this one.
    ResetDc(dc, font);
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = row.rect;
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row.row);
    draw.nmcd.uItemState = CustomDrawState(row);
    draw.nmcd.lItemlParam = state.model.Row(row.row).param;
    // Preset with the window colours, so a parent that answers CDRF_NEWFONT after changing just
    // one of the two gets the normal value for the other.
    draw.clrText = GetSysColor(COLOR_WINDOWTEXT);
    draw.clrTextBk = GetSysColor(COLOR_WINDOW);
    LRESULT answer = NotifyParent(window, &draw.nmcd.hdr, NM_CUSTOMDRAW);
    if (answer & CDRF_SKIPDEFAULT) {
        return false;
    }
    // The colours in the structure count only with CDRF_NEWFONT, and a font the parent selected
    // into the DC then stays selected. Any other answer that lets drawing go on resets the DC,
    // undoing what the parent may have set there.
    if (answer & CDRF_NEWFONT) {
        SetTextColor(dc, draw.clrText);
        SetBkColor(dc, draw.clrTextBk);
    } else {
        ResetDc(dc, font);
    }
    return true;
}

// A row of -1 stands for the focus of an empty view: the action becomes ODA_FOCUS, the item data
// 0, and the model is not asked for a row it does not have.
void DrawRowByParent(HWND window, const ListViewState& state, HDC dc, const RowPaint& row) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTVIEW;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    item.itemID = static_cast<UINT>(row.row);
    item.itemAction = row.row >= 0 ? ODA_DRAWENTIRE : ODA_FOCUS;
    item.itemState = (row.selected ? ODS_SELECTED : 0) | (row.focused ? ODS_FOCUS : 0);
    item.hwndItem = window;
    item.hDC = dc;
    item.rcItem = row.rect;
    item.itemData = row.row >= 0 ? static_cast<ULONG_PTR>(state.model.Row(row.row).param) : 0;
    if (HWND parent = GetParent(window)) {
        SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    }
}

void DrawRowItself(const ListViewState& state, HDC dc, const RowPaint& row) {
    bool fullRow = (state.extendedStyle & LVS_EX_FULLROWSELECT) != 0;
    // Taken from the DC rather than from the system colours, because AnnounceRow may have left the
    // parent's colour there. Each cell that is not highlighted returns to it.
    COLORREF text = GetTextColor(dc);
    // A model without columns is drawn as one column as wide as the row's rectangle.
    int columns = std::max(state.model.ColumnCount(), 1);
    int x = row.rect.left;
    // Lets the gradient or the highlight already painted show behind the letters.
    SetBkMode(dc, TRANSPARENT);
    for (int column = 0; column < columns; ++column) {
        int width = state.model.ColumnCount() > 0 ? state.model.ColumnWidth(column)
                                                  : row.rect.right - row.rect.left;
        RECT cell = {x, row.rect.top, x + width, row.rect.bottom};
        // Without LVS_EX_FULLROWSELECT the highlight covers the first column alone.
        bool highlighted = row.selected && (fullRow || column == 0);
        if (highlighted) {
            FillSolid(dc, cell, GetSysColor(COLOR_HIGHLIGHT));
        }
        SetTextColor(dc, highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        std::u16string_view label = state.model.Text(row.row, column);
        RECT inner = {cell.left + kCellMargin, cell.top, cell.right - kCellMargin, cell.bottom};
        DrawTextW(dc, label.data(), static_cast<int>(label.size()), &inner,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        x += width;
    }
    SetTextColor(dc, text);
}

void DrawScrollMark(HDC dc, const RECT& client, int top, int perPage, int count) {
    // Rows that all fit need no mark; leaving on zero rows also keeps the divisions below from
    // dividing by zero.
    if (count <= perPage || count == 0) {
        return;
    }
    int height = client.bottom - client.top;
    RECT track = {client.right - kScrollMarkWidth, client.top, client.right, client.bottom};
    FillSolid(dc, track, GetSysColor(COLOR_3DLIGHT));
    RECT thumb = track;
    // With 20 rows, 5 to a page, top row 10 and a height of 180, the thumb runs from 90 to 135.
    // The minimum in the next line keeps it inside the track when the page reaches past the last
    // row.
    thumb.top = client.top + top * height / count;
    thumb.bottom = client.top + std::min(count, top + perPage) * height / count;
    FillSolid(dc, thumb, GetSysColor(COLOR_BTNSHADOW));
}

} // namespace

void PaintListView(HWND window, ListViewState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    int height = RowHeight(window, state);
    int perPage = RowsPerPage(window, state);
    {
        StateLock lock(StateMutex());
        state.model.ScrollTo(state.model.TopRow(), perPage);
    }
    if (state.extendedStyle & LVS_EX_GRADIENT) {
        FillGradient(dc, client, kGradientTop, kGradientBottom);
    } else {
        FillSolid(dc, client, GetSysColor(COLOR_WINDOW));
    }
    HFONT font =
        state.font != nullptr ? state.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    ResetDc(dc, font);

    NMLVCUSTOMDRAW draw{};
    draw.nmcd.dwDrawStage = CDDS_PREPAINT;
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = client;
    LRESULT answer = NotifyParent(window, &draw.nmcd.hdr, NM_CUSTOMDRAW);
    bool announceRows = (answer & CDRF_NOTIFYITEMDRAW) != 0;

    int rowRight = state.model.ColumnCount() > 0 ? state.model.RowWidth() : client.right;
    bool selectionShown = state.showSelectionAlways || state.focused;
    int top = state.model.TopRow();
    if (!(answer & CDRF_SKIPDEFAULT)) {
        for (int row = top; row < state.model.RowCount(); ++row) {
            int y = (row - top) * height;
            if (y >= client.bottom || y >= paint.rcPaint.bottom) {
                break;
            }
            if (y + height <= paint.rcPaint.top) {
                continue; // outside what is painted again: it stays as drawn
            }
            UINT rowState = state.model.State(row);
            RowPaint paintRow = {row,
                                 {0, y, rowRight, y + height},
                                 selectionShown && (rowState & LVIS_SELECTED) != 0,
                                 state.focused && (rowState & LVIS_FOCUSED) != 0};
            if (announceRows && !AnnounceRow(window, state, dc, font, paintRow)) {
                continue;
            }
            if (!announceRows) {
                ResetDc(dc, font);
            }
            if (state.ownerDraw) {
                DrawRowByParent(window, state, dc, paintRow);
            } else {
                DrawRowItself(state, dc, paintRow);
            }
        }
        // An empty owner-drawn view still tells its parent where the focus is.
        if (state.ownerDraw && state.focused && state.model.RowCount() == 0) {
            ResetDc(dc, font);
            DrawRowByParent(window, state, dc, {-1, {0, 0, rowRight, height}, false, true});
        }
    }
    DrawScrollMark(dc, client, top, perPage, state.model.RowCount());
    EndPaint(window, &paint);
}

} // namespace handset::controls
