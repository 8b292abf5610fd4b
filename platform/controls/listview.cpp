// The list view ("SysListView32") in report view: the window procedure and its messages.
#include <commctrl.h>

#include <algorithm>
#include <string>

#include "control_procs.h"
#include "listview_state.h"
#include "notify.h"

namespace handset::controls {

// The table is built on the first call. Find gives null for a window without state, so code that
// has let the parent run must look the state up again instead of keeping its pointer.
StateTable<ListViewState>& ListViews() {
    static StateTable<ListViewState> table;
    return table;
}

namespace {

// A string view can't be built from a null pointer, so null text counts as empty.
std::u16string_view TextOf(LPCWSTR text) {
    return text == nullptr ? std::u16string_view() : text;
}

HFONT CurrentFont(const ListViewState& state) {
    return state.font != nullptr ? state.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// The old font goes back into the device context before its release. The row is two pixels higher
// than the font: a font of 16 gives rows of 18.
int FontRowHeight(HWND window, const ListViewState& state) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, CurrentFont(state));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return metrics.tmHeight + 2;
}

void Redraw(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
}

// Only a visible row is painted again; the others are drawn when they scroll in.
void RedrawRow(HWND window, ListViewState& state, int row) {
    int height = RowHeight(window, state);
    int y = (row - state.model.TopRow()) * height;
    RECT client;
    GetClientRect(window, &client);
    // A row above the top has a negative y. The row itself is negative when SetRowState found no
    // earlier selected or focused row. With top row 5 and height 18, row 7 starts at y 36.
    if (row < 0 || y < 0 || y >= client.bottom) {
        return;
    }
    RECT rect = {0, y, client.right, y + height};
    InvalidateRect(window, &rect, TRUE);
}

// Sets the state of one row (all rows for -1) and paints again the rows it changed: the
// row, and the one that lost the selection or the focus to it.
bool SetRowState(HWND window, ListViewState& state, int row, UINT value, UINT mask) {
    // Looked up before the change, because SetState takes these bits away from the rows that held
    // them, and afterwards those rows could no longer be found for painting.
    int selected = state.model.NextRow(-1, LVIS_SELECTED);
    int focused = state.model.NextRow(-1, LVIS_FOCUSED);
    unsigned changes = state.model.StateChanges();
    UINT before = state.model.State(row);
    bool set;
    {
        // The lock covers the change to the model and is released before anything is painted
        // again; the other changes here follow the same pattern.
        StateLock lock(StateMutex());
        set = state.model.SetState(row, value, mask);
    }
    if (row < 0) {
        // Setting bits that a row already has moves no counter, so repeating a selection paints
        // nothing.
        Redraw(window);
    } else if (state.model.StateChanges() != changes || state.model.State(row) != before) {
        for (int changed : {row, selected, focused}) {
            RedrawRow(window, state, changed);
        }
    }
    return set;
}

// The style bits are copied into the state here, and the other handlers read these copies. Until
// Add has run, ListViewProc finds no state and leaves messages to the default procedure.
LRESULT OnCreate(HWND window, const CREATESTRUCTW* create) {
    DWORD style = static_cast<DWORD>(create->style);
    auto state = std::make_unique<ListViewState>((style & LVS_SORTASCENDING) != 0,
                                                 (style & LVS_SINGLESEL) != 0);
    state->ownerDraw = (style & LVS_OWNERDRAWFIXED) != 0;
    state->showSelectionAlways = (style & LVS_SHOWSELALWAYS) != 0;
    ListViews().Add(window, std::move(state));
    return 0;
}

LRESULT InsertColumn(HWND window, ListViewState& state, int position, const LVCOLUMNW* column) {
    if (column == nullptr) {
        return -1;
    }
    // A field whose mask bit is missing keeps the default of ListColumn, as the caller may not
    // have filled it in.
    ListColumn added;
    if (column->mask & LVCF_WIDTH) {
        added.width = column->cx;
    }
    if (column->mask & LVCF_FMT) {
        added.format = column->fmt;
    }
    if (column->mask & LVCF_TEXT) {
        added.caption = TextOf(column->pszText);
    }
    int at;
    {
        StateLock lock(StateMutex());
        at = state.model.InsertColumn(position, std::move(added));
    }
    Redraw(window);
    return at;
}

// Returns the row's actual place, which in a sorted view can differ from iItem because the model
// then picks the position by text. Callers should go on with the returned index. The text goes to
// the first column; text and data word count as empty and 0 when their mask bits are missing.
LRESULT InsertItem(HWND window, ListViewState& state, const LVITEMW* item) {
    if (item == nullptr || item->iItem < 0) {
        return -1;
    }
    std::u16string_view text = (item->mask & LVIF_TEXT) ? TextOf(item->pszText) : u"";
    LPARAM param = (item->mask & LVIF_PARAM) ? item->lParam : 0;
    int at;
    {
        StateLock lock(StateMutex());
        at = state.model.InsertRow(item->iItem, text, param);
    }
    Redraw(window);
    return at;
}

LRESULT GetItemText(const ListViewState& state, int row, LVITEMW* item) {
    if (item == nullptr || item->pszText == nullptr || item->cchTextMax <= 0) {
        return 0;
    }
    std::u16string_view text = state.model.Text(row, item->iSubItem);
    // cchTextMax includes the terminator: a buffer of 5 takes "Cont" from "Contact" and the result
    // is 4. The check above rules out a size of 0, for which the subtraction would wrap.
    size_t copied = std::min(text.size(), static_cast<size_t>(item->cchTextMax) - 1);
    std::copy_n(text.data(), copied, item->pszText);
    item->pszText[copied] = 0;
    return static_cast<LRESULT>(copied);
}

// Null text clears the cell. An unknown row or column makes the model refuse, and then nothing is
// painted.
LRESULT SetItemText(HWND window, ListViewState& state, int row, const LVITEMW* item) {
    if (item == nullptr) {
        return FALSE;
    }
    bool set;
    {
        StateLock lock(StateMutex());
        set = state.model.SetText(row, item->iSubItem, TextOf(item->pszText));
    }
    if (set) {
        Redraw(window);
    }
    return set;
}

LRESULT SetItemState(HWND window, ListViewState& state, int row, const LVITEMW* item) {
    if (item == nullptr) {
        return FALSE;
    }
    return SetRowState(window, state, row, item->state, item->stateMask);
}

// The row follows from y alone, so a point to the right of the last column still hits as long as
// it is inside the client area. With top row 3 and height 18, y 40 gives 3 + 40 / 18 = 5. A point
// below the last row is reported as LVHT_NOWHERE with item -1.
LRESULT HitTest(HWND window, ListViewState& state, LVHITTESTINFO* info) {
    if (info == nullptr) {
        return -1;
    }
    RECT client;
    GetClientRect(window, &client);
    int height = RowHeight(window, state);
    int row = -1;
    if (info->pt.x >= 0 && info->pt.x < client.right && info->pt.y >= 0 &&
        info->pt.y < client.bottom) {
        int candidate = state.model.TopRow() + info->pt.y / height;
        if (state.model.HasRow(candidate)) {
            row = candidate;
        }
    }
    info->flags = row >= 0 ? LVHT_ONITEM : LVHT_NOWHERE;
    info->iItem = row;
    info->iSubItem = 0;
    return row;
}

void ScrollToRow(HWND window, ListViewState& state, int top) {
    // Worked out before the lock is taken: RowsPerPage may have to measure the row height, which
    // sends a message to the parent and takes the same lock itself.
    int perPage = RowsPerPage(window, state);
    {
        StateLock lock(StateMutex());
        state.model.ScrollTo(top, perPage);
    }
    Redraw(window);
}

// In report view the vertical amount is in pixels, rounded to whole rows.
LRESULT Scroll(HWND window, ListViewState& state, int dy) {
    int height = RowHeight(window, state);
    // Division truncates toward zero, so half a row is added in the direction of the movement
    // first. At height 18, 26 pixels scroll one row, 27 scroll two and -27 scroll two back.
    int rows = (dy >= 0 ? dy + height / 2 : dy - height / 2) / height;
    ScrollToRow(window, state, state.model.TopRow() + rows);
    return TRUE;
}

// Answers TRUE for an existing row even if it was in view already; the window is painted again
// only when the top row moved.
LRESULT EnsureVisible(HWND window, ListViewState& state, int row) {
    if (!state.model.HasRow(row)) {
        return FALSE;
    }
    int perPage = RowsPerPage(window, state);
    int top = state.model.TopRow();
    {
        StateLock lock(StateMutex());
        state.model.EnsureVisible(row, perPage);
    }
    if (state.model.TopRow() != top) {
        Redraw(window);
    }
    return TRUE;
}

// The focused row wins over the selected one, and -1 means there is neither.
int CurrentRow(const ListViewState& state) {
    int row = state.model.NextRow(-1, LVIS_FOCUSED);
    return row >= 0 ? row : state.model.NextRow(-1, LVIS_SELECTED);
}

// Every key goes to the parent first. Up and Down then move the selection, unless the
// parent already moved it while handling the key. Whenever the parent moved the
// selection or scrolled, the current row is then brought into view, which the parent's
// scrolling may have left it out of (also when it selected the row already selected).
LRESULT OnKeyDown(HWND window, WPARAM key) {
    ListViewState* state = ListViews().Find(window);
    if (state == nullptr) {
        return 0;
    }
    // A counter is compared instead of the row, so a parent that clears the selection and then
    // sets it on the same row still counts as having moved it.
    unsigned before = state->model.StateChanges();
    int topBefore = state->model.TopRow();
    // Remembered because the key can also be sent to a view without the focus; the focus test
    // after the notification must not drop the key in that case.
    bool hadFocus = GetFocus() == window;
    NMLVKEYDOWN notice{};
    notice.wVKey = static_cast<WORD>(key);
    NotifyParent(window, &notice.hdr, LVN_KEYDOWN);
    state = ListViews().Find(window); // the parent may have destroyed the view
    if (state == nullptr || (hadFocus && GetFocus() != window)) {
        return 0; // or sent the focus elsewhere, taking the key with it
    }
    bool movedByParent = state->model.StateChanges() != before;
    bool scrolledByParent = state->model.TopRow() != topBefore;
    int row = CurrentRow(*state);
    if (!movedByParent && (key == VK_UP || key == VK_DOWN) && state->model.RowCount() > 0) {
        // Without a current row both keys choose row 0. At the ends the clamp holds the selection:
        // Down on row 4 of 5 gives 5, which becomes 4 again.
        int target = row < 0 ? 0 : row + (key == VK_DOWN ? 1 : -1);
        target = std::clamp(target, 0, state->model.RowCount() - 1);
        SetRowState(window, *state, target, LVIS_SELECTED | LVIS_FOCUSED,
                    LVIS_SELECTED | LVIS_FOCUSED);
        row = target;
    }
    if (movedByParent || scrolledByParent || key == VK_UP || key == VK_DOWN) {
        // The row may be -1 here when nothing is selected or focused; EnsureVisible then refuses
        // it and the view stays where it is.
        EnsureVisible(window, *state, row);
    }
    return 0;
}

void OnFocus(HWND window, bool focused) {
    if (ListViewState* state = ListViews().Find(window)) {
        {
            StateLock lock(StateMutex());
            state->focused = focused;
        }
        Redraw(window);
    }
    NMHDR notice{};
    // Sent last and outside the lock, since the parent may react by calling back into the view or
    // destroying it; the state is not touched afterwards.
    NotifyParent(window, &notice, focused ? NM_SETFOCUS : NM_KILLFOCUS);
}

LRESULT OnListMessage(HWND window, ListViewState& state, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A column index for the column messages. An index of -1 survives the cast, which
    // LVM_SETITEMSTATE needs for all rows and LVM_GETNEXTITEM for starting before the first.
    int row = static_cast<int>(wParam);
    switch (msg) {
    case LVM_GETITEMCOUNT: return state.model.RowCount();
    case LVM_DELETEITEM: {
        bool deleted;
        {
            StateLock lock(StateMutex());
            deleted = state.model.DeleteRow(row);
        }
        Redraw(window);
        return deleted;
    }
    case LVM_DELETEALLITEMS: {
        {
            StateLock lock(StateMutex());
            state.model.DeleteAllRows();
        }
        Redraw(window);
        return TRUE;
    }
    case LVM_GETNEXTITEM:
        // Other search flags are dropped. The two that stay have the same values as LVIS_SELECTED
        // and LVIS_FOCUSED, which the model compares. With neither given, the next row matches
        // whatever its state.
        return state.model.NextRow(row, static_cast<UINT>(lParam) & (LVNI_SELECTED | LVNI_FOCUSED));
    case LVM_HITTEST: return HitTest(window, state, reinterpret_cast<LVHITTESTINFO*>(lParam));
    case LVM_ENSUREVISIBLE: return EnsureVisible(window, state, row);
    // The horizontal amount in wParam is not used.
    case LVM_SCROLL: return Scroll(window, state, static_cast<int>(lParam));
    case LVM_GETCOLUMNWIDTH: return state.model.ColumnWidth(row);
    case LVM_SETCOLUMNWIDTH: {
        bool set;
        {
            StateLock lock(StateMutex());
            set = state.model.SetColumnWidth(row,
                                             static_cast<int>(static_cast<short>(LOWORD(lParam))));
        }
        Redraw(window);
        return set;
    }
    case LVM_GETTOPINDEX: return state.model.TopRow();
    case LVM_GETCOUNTPERPAGE: return RowsPerPage(window, state);
    case LVM_SETITEMSTATE:
        return SetItemState(window, state, row, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMSTATE: return state.model.State(row) & static_cast<UINT>(lParam);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD previous = state.extendedStyle;
        // A mask of 0 stands for all bits. Otherwise bits outside the mask survive: previous 0x21
        // with mask 0x20 and value 0 leaves 0x01.
        DWORD mask = wParam == 0 ? 0xFFFFFFFF : static_cast<DWORD>(wParam);
        {
            StateLock lock(StateMutex());
            state.extendedStyle = (previous & ~mask) | (static_cast<DWORD>(lParam) & mask);
        }
        Redraw(window);
        return previous;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return state.extendedStyle;
    case LVM_INSERTITEMW:
        return InsertItem(window, state, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_INSERTCOLUMNW:
        return InsertColumn(window, state, row, reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_GETITEMTEXTW: return GetItemText(state, row, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMTEXTW:
        return SetItemText(window, state, row, reinterpret_cast<const LVITEMW*>(lParam));
    default: return DefWindowProcW(window, msg, wParam, lParam);
    }
}

} // namespace

// Measured once and kept until WM_SETFONT sets it back to 0. For an owner-drawn view the parent is
// asked, with the font's height filled in as the answer if it changes nothing. The result is at
// least 1, because HitTest, Scroll and RowsPerPage divide by it.
int RowHeight(HWND window, ListViewState& state) {
    if (state.rowHeight > 0) {
        return state.rowHeight;
    }
    int height = FontRowHeight(window, state);
    if (state.ownerDraw) {
        MEASUREITEMSTRUCT measure{};
        measure.CtlType = ODT_LISTVIEW;
        measure.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
        measure.itemHeight = static_cast<UINT>(height);
        if (HWND parent = GetParent(window)) {
            SendMessageW(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
        }
        height = static_cast<int>(measure.itemHeight);
    }
    StateLock lock(StateMutex());
    state.rowHeight = std::max(height, 1);
    return state.rowHeight;
}

// Counts whole rows: a height of 100 with rows of 18 gives 5. It can be 0 in a very low window,
// which the model's scrolling treats as 1.
int RowsPerPage(HWND window, ListViewState& state) {
    RECT client;
    GetClientRect(window, &client);
    return (client.bottom - client.top) / RowHeight(window, state);
}

// Messages that arrive before WM_CREATE or after WM_NCDESTROY find no state and get the default
// handling.
LRESULT CALLBACK ListViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        return OnCreate(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    }
    ListViewState* state = ListViews().Find(window);
    if (state == nullptr) {
        return DefWindowProcW(window, msg, wParam, lParam);
    }
    switch (msg) {
    case WM_NCDESTROY:
        // From here on the state pointer must not be used.
        ListViews().Remove(window);
        return DefWindowProcW(window, msg, wParam, lParam);
    case WM_SETFONT: {
        {
            StateLock lock(StateMutex());
            state->font = reinterpret_cast<HFONT>(wParam);
            // Makes RowHeight measure again with the new font.
            state->rowHeight = 0;
        }
        if (LOWORD(lParam) != 0) {
            Redraw(window);
        }
        return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_SIZE: Redraw(window); return 0;
    case WM_ERASEBKGND: return 1; // the paint fills the background itself
    case WM_PAINT: PaintListView(window, *state); return 0;
    // Asks a dialog to leave the arrow keys to the list; otherwise it would use them to move the
    // focus between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: return OnKeyDown(window, wParam);
    case WM_SETFOCUS: OnFocus(window, true); return 0;
    case WM_KILLFOCUS: OnFocus(window, false); return 0;
    default:
        if (msg >= LVM_FIRST && msg < LVM_FIRST + 0x100) {
            return OnListMessage(window, *state, msg, wParam, lParam);
        }
        return DefWindowProcW(window, msg, wParam, lParam);
    }
}

} // namespace handset::controls
