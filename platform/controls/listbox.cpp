// The list box ("listbox"). With an up-down control as its partner it is the handset's
// spin box: one line, Left and Right step through the strings, Up and Down are left to
// the dialog manager.
#include <commctrl.h>

#include <algorithm>

#include "collate.h"
#include "control_procs.h"
#include "listbox_state.h"
#include "notify.h"
#include "updown_buddy.h"

namespace handset::controls {

// Built on first use and shared by the window procedure and SelectByUser. A window has an entry
// from WM_CREATE until WM_NCDESTROY; outside that span Find answers null.
StateTable<ListBoxState>& ListBoxes() {
    static StateTable<ListBoxState> table;
    return table;
}

namespace {

void Redraw(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
}

// Whole rows that fit: a client 50 high with rows of 16 gives 3. The floor of 1 matters to
// ScrollToSelection, which with 0 would set top one past the selection and so hide it.
int RowsShown(HWND window, const ListBoxState& state) {
    RECT client;
    GetClientRect(window, &client);
    return std::max(1, static_cast<int>(client.bottom / ListBoxRowHeight(window, state)));
}

// Keeps the selection in view; call with StateLock held.
void ScrollToSelection(ListBoxState& state, int shown) {
    if (state.selection < 0) {
        return;
    }
    // With 3 rows shown and top 0, selecting row 5 makes top 3, so rows 3 to 5 show. A selection
    // already in view leaves top alone.
    if (state.selection < state.top) {
        state.top = state.selection;
    } else if (state.selection >= state.top + shown) {
        state.top = state.selection - shown + 1;
    }
}

// Answers where the string landed, which in a sorted list need not be the end. A null text is
// added as an empty string.
LRESULT AddString(HWND window, ListBoxState& state, LPCWSTR text) {
    std::u16string added = text != nullptr ? text : u"";
    int shown = RowsShown(window, state);
    int at;
    {
        StateLock lock(StateMutex());
        at = state.sorted ? SortedPosition(state.Count(), added,
                                           [&state](int i) { return state.items[i].text; })
                          : state.Count();
        state.items.insert(state.items.begin() + at, ListBoxItem{std::move(added), 0});
        // The selection follows its string, not its index: with row 2 selected, an insertion at 1
        // makes it 3. No selection (-1) is below any position and stays -1.
        if (state.selection >= at) {
            ++state.selection;
        }
        ScrollToSelection(state, shown);
    }
    Redraw(window);
    return at;
}

// An index out of range, -1 included, clears the selection and answers LB_ERR. The parent is not
// notified here; SelectByUser adds that for moves made by the user.
LRESULT SetSelection(HWND window, ListBoxState& state, int index) {
    int shown = RowsShown(window, state);
    {
        StateLock lock(StateMutex());
        state.selection = state.Has(index) ? index : -1;
        ScrollToSelection(state, shown);
    }
    Redraw(window);
    return state.Has(index) ? index : LB_ERR;
}

// The expansion gets the first look at each key. After that a spin box acts on Left and Right
// alone, and a plain list on Up and Down alone.
LRESULT OnKeyDown(HWND window, ListBoxState& state, WPARAM key) {
    if (OnExpansionKey(window, state, key)) {
        return 0;
    }
    if (HWND upDown = UpDownOf(window)) {
        if (key == VK_LEFT || key == VK_RIGHT) {
            StepUpDown(upDown, key == VK_LEFT ? -1 : 1);
        }
        return 0;
    }
    if ((key == VK_UP || key == VK_DOWN) && state.Count() > 0) {
        // Without a selection both keys choose row 0. At either end the clamp gives back the
        // current row, which SelectByUser ignores, so the parent hears nothing.
        int target = state.selection < 0 ? 0 : state.selection + (key == VK_DOWN ? 1 : -1);
        SelectByUser(window, std::clamp(target, 0, state.Count() - 1));
    }
    return 0;
}

LRESULT OnCreate(HWND window, const CREATESTRUCTW* create) {
    auto state = std::make_unique<ListBoxState>();
    state->sorted = (create->style & LBS_SORT) != 0;
    state->notify = (create->style & LBS_NOTIFY) != 0;
    // The table takes ownership. From here on ListBoxProc finds the state and handles messages
    // itself.
    ListBoxes().Add(window, std::move(state));
    return 0;
}

} // namespace

void SelectByUser(HWND window, int index) {
    ListBoxState* state = ListBoxes().Find(window);
    if (state == nullptr || !state->Has(index) || index == state->selection) {
        return;
    }
    SetSelection(window, *state, index);
    // Sent after the new selection is stored and the lock released, so a parent that asks for
    // LB_GETCURSEL in its handler gets the new index.
    if (state->notify) {
        CommandToParent(window, LBN_SELCHANGE);
    }
}

LRESULT CALLBACK ListBoxProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        return OnCreate(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    }
    ListBoxState* state = ListBoxes().Find(window);
    if (state == nullptr) {
        return DefWindowProcW(window, msg, wParam, lParam);
    }
    // Meaningful only for the messages that carry an index. The cast turns a WPARAM of -1 back
    // into -1, which Has rejects.
    int index = static_cast<int>(wParam);
    switch (msg) {
    // The expansion is closed without choosing while the state still exists; WM_NCDESTROY, which
    // comes later, removes it.
    case WM_DESTROY: CollapseSpinBox(window, *state, false); return 0;
    case WM_NCDESTROY:
        // Remove ends the state's life, so `state` must not be used after this line.
        ListBoxes().Remove(window);
        return DefWindowProcW(window, msg, wParam, lParam);
    case WM_SETFONT: {
        {
            StateLock lock(StateMutex());
            state->font = reinterpret_cast<HFONT>(wParam);
        }
        if (LOWORD(lParam) != 0) {
            Redraw(window);
        }
        return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    // Reports the background as erased, because both ways of painting fill the whole client area
    // first.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintListBox(window, *state, UpDownOf(window) != nullptr); return 0;
    case WM_GETDLGCODE:
        if (WantsExpansionKeys(window, *state, wParam)) {
            return DLGC_WANTALLKEYS;
        }
        return UpDownOf(window) != nullptr ? 0 : DLGC_WANTARROWS;
    case WM_KEYDOWN: return OnKeyDown(window, *state, wParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        if (msg == WM_KILLFOCUS) {
            CollapseSpinBox(window, *state, false);
        }
        {
            StateLock lock(StateMutex());
            state->focused = msg == WM_SETFOCUS;
        }
        Redraw(window);
        return 0;
    }
    case LB_ADDSTRING: return AddString(window, *state, reinterpret_cast<LPCWSTR>(lParam));
    case LB_RESETCONTENT: {
        {
            StateLock lock(StateMutex());
            state->items.clear();
            state->selection = -1;
            state->top = 0;
        }
        Redraw(window);
        return LB_OKAY;
    }
    case LB_SETCURSEL: return SetSelection(window, *state, index);
    case LB_GETCURSEL: return state->selection >= 0 ? state->selection : LB_ERR;
    case LB_GETCOUNT: return state->Count();
    case LB_GETTEXTLEN:
        return state->Has(index) ? static_cast<LRESULT>(state->items[index].text.size()) : LB_ERR;
    case LB_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!state->Has(index) || buffer == nullptr) {
            return LB_ERR;
        }
        const std::u16string& text = state->items[index].text;
        // Copies the text and a terminator with no length check: the buffer must hold
        // LB_GETTEXTLEN plus one characters.
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        return static_cast<LRESULT>(text.size());
    }
    // A stored data word of -1 reads the same as LB_ERR.
    case LB_GETITEMDATA: return state->Has(index) ? state->items[index].data : LB_ERR;
    case LB_SETITEMDATA: {
        if (!state->Has(index)) {
            return LB_ERR;
        }
        StateLock lock(StateMutex());
        state->items[index].data = lParam;
        return LB_OKAY;
    }
    default: return DefWindowProcW(window, msg, wParam, lParam);
    }
}

} // namespace handset::controls
