// The edit field ("Edit"): single- or multi-line text with a caret, a limit, and EN_UPDATE
// to the parent after every change.
#include <aygshell.h>
#include <commctrl.h>
#include <wcrt.h>

#include <algorithm>
#include <string>
#include <utility>

#include "control_procs.h"
#include "edit_state.h"
#include "notify.h"

namespace handset::controls {

// The table is built on the first call, and every later caller gets the same one. EditProc adds to
// it at WM_CREATE, looks windows up in it for each later message and removes them at WM_NCDESTROY.
StateTable<EditState>& Edits() {
    static StateTable<EditState> table;
    return table;
}

namespace {

// The control's own style bits, which a style replaced whole must not take away.
constexpr DWORD kKeptStyle = WS_CHILD | WS_VISIBLE | 0xFFFF;

// Counts only lines that fit whole: a client height of 41 with lines of 13 gives (41 - 1) / 13 =
// 3. The answer is at least 1 even in a field lower than a line, and Relayout keeps lineHeight at
// 1 or more, so the division never meets zero.
int VisibleLines(const RECT& client, const EditState& state) {
    return std::max(1, static_cast<int>((client.bottom - kEditTopMargin) / state.lineHeight));
}

int VisibleLines(HWND window, const EditState& state) {
    RECT client;
    GetClientRect(window, &client);
    return VisibleLines(client, state);
}

// Lays the text out again. The measuring takes the window system's lock, so it runs
// before StateLock is taken for the swap.
void Relayout(HWND window, EditState& state) {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, state.Font());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // EditLayout::Build takes 0 as "do not wrap", so a wrapping field asks for at least 1 however
    // narrow it is. A client 100 wide wraps at 100 - 2 * 2 = 96.
    int wrapWidth = state.wrap ? std::max(1, static_cast<int>(client.right) - 2 * kEditMargin) : 0;
    EditLayout layout;
    layout.Build(state.text.Text(), wrapWidth,
                 [dc](std::u16string_view text, std::vector<int>* extents) {
                     // The vector must have its full size before the call, which writes one
                     // running width for each character. With a null fit pointer the maximum width
                     // of 0 is ignored, so all the widths are filled in.
                     extents->resize(text.size());
                     SIZE size{};
                     GetTextExtentExPointW(dc, text.data(), static_cast<int>(text.size()), 0,
                                           nullptr, extents->data(), &size);
                 });
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    StateLock lock(StateMutex());
    // The new layout was built in a local, so code that holds StateLock sees either the old lines
    // or the new ones, never half of them.
    state.layout = std::move(layout);
    state.lineHeight = std::max(1, static_cast<int>(metrics.tmHeight));
}

// Scrolls so the caret is in view; call with StateLock held.
void ShowCaret(const RECT& client, EditState& state) {
    int line = state.layout.LineOf(state.text.Caret());
    int shown = VisibleLines(client, state);
    if (line < state.topLine) {
        state.topLine = line;
    } else if (line >= state.topLine + shown) {
        state.topLine = line - shown + 1;
    }
    // Text that got shorter, or a field that got higher, can leave topLine too far down. With 10
    // lines and 3 shown it may be 7 at most, so no empty rows follow the last line without need.
    state.topLine = std::clamp(state.topLine, 0, std::max(0, state.layout.LineCount() - shown));
    if (!state.multiline) {
        int width = std::max(1, static_cast<int>(client.right) - 2 * kEditMargin);
        int x = state.layout.XOf(state.text.Caret());
        if (x < state.scrollX) {
            state.scrollX = x;
        } else if (x >= state.scrollX + width) {
            // The caret bar is one pixel wide, hence the + 1: with a width of 96 and the caret at
            // x 120, scrollX becomes 25 and the bar lands on the last column of the text area.
            state.scrollX = x - width + 1;
        }
    }
}

void ShowCaret(HWND window, EditState& state) {
    RECT client;
    GetClientRect(window, &client);
    StateLock lock(StateMutex());
    ShowCaret(client, state);
}

void Refresh(HWND window, EditState& state) {
    // The layout comes first, because ShowCaret reads the new lines and the new line height. This
    // path is for changes that can move everything, such as a new font or size, and it sends the
    // parent nothing.
    Relayout(window, state);
    ShowCaret(window, state);
    InvalidateRect(window, nullptr, TRUE);
}

// What a field shows of its text before a change, to find the lines the change touched.
struct Shown {
    std::u16string text;
    std::vector<EditLine> lines;
    int topLine = 0;
    int scrollX = 0;
    int lineHeight = 0;
    int caretLine = 0;
    bool selection = false;
};

// Copies the text and the lines, so the result stays valid while the state changes. Call it with
// StateLock held and before the first change, selecting included: a selection in the copy makes
// ChangedRows ask for a full repaint.
Shown ShownNow(const EditState& state) {
    return Shown{state.text.Text(),
                 state.layout.Lines(),
                 state.topLine,
                 state.scrollX,
                 state.lineHeight,
                 state.layout.LineOf(state.text.Caret()),
                 state.text.SelectionStart() != state.text.SelectionEnd()};
}

// The client rows of the lines that differ between `before` and now, and of the caret's
// line before and now; false when the field must be painted whole (it scrolled, a
// selection is shown).
bool ChangedRows(const RECT& client, const EditState& state, const Shown& before, RECT* rows) {
    if (before.topLine != state.topLine || before.scrollX != state.scrollX ||
        before.lineHeight != state.lineHeight || before.selection ||
        state.text.SelectionStart() != state.text.SelectionEnd()) {
        return false;
    }
    const std::vector<EditLine>& lines = state.layout.Lines();
    const std::u16string& text = state.text.Text();
    const size_t count = std::max(lines.size(), before.lines.size());
    int first = std::min(before.caretLine, state.layout.LineOf(state.text.Caret()));
    int last = std::max(before.caretLine, state.layout.LineOf(state.text.Caret()));
    for (size_t i = 0; i < count; ++i) {
        bool same =
            i < lines.size() && i < before.lines.size() &&
            lines[i].start == before.lines[i].start && lines[i].end == before.lines[i].end &&
            text.compare(lines[i].start, lines[i].end - lines[i].start, before.text,
                         before.lines[i].start, before.lines[i].end - before.lines[i].start) == 0;
        if (!same) {
            first = std::min(first, static_cast<int>(i));
            last = std::max(last, static_cast<int>(i));
        }
    }
    *rows = RECT{0, kEditTopMargin + (first - state.topLine) * state.lineHeight, client.right,
                 kEditTopMargin + (last + 1 - state.topLine) * state.lineHeight};
    rows->top = std::max(rows->top, client.top);
    rows->bottom = std::min(rows->bottom, client.bottom);
    return true;
}

// After every change of the text: only the lines it touched are painted again, the
// window text follows (the UI dump reads it) and the parent hears of it.
void TextChanged(HWND window, EditState& state, const Shown& before) {
    // ChangedRows compares the new layout and scroll position with `before`, so both must be up to
    // date by the time it runs.
    Relayout(window, state);
    ShowCaret(window, state);
    // Taken before the state lock: the window system's lock is never taken inside it.
    RECT client;
    GetClientRect(window, &client);
    RECT rows;
    bool partial;
    {
        StateLock lock(StateMutex());
        partial = ChangedRows(client, state, before, &rows);
    }
    if (!partial || rows.bottom > rows.top) {
        InvalidateRect(window, partial ? &rows : nullptr, TRUE);
    }
    // Goes straight to DefWindowProcW, because a WM_SETTEXT sent to the window would arrive in
    // EditProc and lead back here. The parent is told last, so it finds the new text, layout and
    // window text if it asks for them in its handler.
    DefWindowProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(state.text.Text().c_str()));
    CommandToParent(window, EN_UPDATE);
}

bool TakesInput(HWND window, const EditState& state) {
    return !state.readOnly && IsWindowEnabled(window);
}

constexpr UINT_PTR kTapTimer = 0x7A90;

// The letter of the last press stays as it is.
void CommitTap(HWND window, EditState& state) {
    // Callers may call this before any key or change, pending press or not. It takes StateLock
    // itself, so it must be called without it.
    if (!state.tap.Pending()) {
        return;
    }
    {
        StateLock lock(StateMutex());
        state.tap.Commit();
    }
    KillTimer(window, kTapTimer);
    // PaintEdit highlights the letter of a pending press, and that highlight has to go.
    InvalidateRect(window, nullptr, TRUE);
}

// A digit key in text mode: the press types its key's next letter, in place of the one
// the previous press of that key typed while no pause came between.
void TapDigit(HWND window, EditState& state, char16_t digit) {
    bool changed;
    Shown before;
    {
        StateLock lock(StateMutex());
        before = ShownNow(state);
        MultiTap::Tap tap = state.tap.Press(digit, GetTickCount());
        if (state.upperCase && tap.character >= u'a' && tap.character <= u'z') {
            tap.character = static_cast<char16_t>(tap.character - u'a' + u'A');
        }
        if (tap.replacesPrevious) {
            state.text.Select(static_cast<long>(state.tapPosition),
                              static_cast<long>(state.tapPosition + 1));
        } else {
            state.tapPosition = state.text.SelectionStart();
        }
        changed = state.text.Type(std::u16string_view(&tap.character, 1));
        if (!changed) {
            state.tap.Commit(); // no room: the press types nothing
            state.text.MoveCaret(state.text.SelectionEnd());
        }
        state.tapChar = digit;
    }
    if (changed) {
        SetTimer(window, kTapTimer, MultiTap::kPauseMs, nullptr);
        TextChanged(window, state, before);
    }
}

void OnChar(HWND window, EditState& state, WPARAM code) {
    if (!TakesInput(window, state)) {
        return;
    }
    auto c = static_cast<char16_t>(code);
    // Cleared by whichever character comes first, so a remembered digit can swallow one WM_CHAR at
    // most.
    const char16_t tapChar = std::exchange(state.tapChar, char16_t{0});
    if (c == tapChar) {
        return; // the digit key typed its letter already
    }
    // The pending press must end before the text changes, or tapPosition could point at another
    // letter.
    CommitTap(window, state);
    bool changed = false;
    Shown before;
    {
        StateLock lock(StateMutex());
        before = ShownNow(state);
        if (c == VK_BACK) {
            changed = state.text.EraseBack();
        } else if (c == u'\r') {
            // Enter is stored as two characters, which EditText and EditLayout treat as one break.
            // Without ES_MULTILINE and ES_WANTRETURN it types nothing, and neither do the other
            // control characters below 0x20.
            changed = state.multiline && state.wantReturn && state.text.Type(u"\r\n");
        } else if (c >= 0x20) {
            changed = state.text.Type(std::u16string_view(&c, 1));
        }
    }
    if (changed) {
        TextChanged(window, state, before);
    }
}

// Up and Down: a read-only field scrolls its text, an editable one moves the caret a line.
// Answers false at the first or last line, where the key belongs to the dialog manager.
bool MoveVertically(HWND window, EditState& state, int direction, bool apply) {
    if (!state.multiline) {
        return false;
    }
    if (state.readOnly) {
        int last = std::max(0, state.layout.LineCount() - VisibleLines(window, state));
        int top = state.topLine + direction;
        if (top < 0 || top > last) {
            return false;
        }
        if (apply) {
            StateLock lock(StateMutex());
            state.topLine = top;
        }
        return true;
    }
    int line = state.layout.LineOf(state.text.Caret()) + direction;
    if (line < 0 || line >= state.layout.LineCount()) {
        return false;
    }
    if (apply) {
        {
            StateLock lock(StateMutex());
            // A character's width lies on its first unit, so its end is as near.
            state.text.MoveCaret(state.text.CharacterEnd(
                state.layout.PositionAt(line, state.layout.XOf(state.text.Caret()))));
        }
        ShowCaret(window, state);
    }
    return true;
}

void OnKeyDown(HWND window, EditState& state, WPARAM key) {
    if (!IsWindowEnabled(window)) {
        return;
    }
    const bool text = state.inputMode == EIM_TEXT && TakesInput(window, state);
    if (text && ((key >= '0' && key <= '9') || key == VK_F8)) {
        TapDigit(window, state, key == VK_F8 ? u'*' : static_cast<char16_t>(key));
        return;
    }
    CommitTap(window, state);
    if (text && key == VK_F9) {
        // The case key: the letters that follow are capitals, or small again.
        state.upperCase = !state.upperCase;
        state.tapChar = u'#';
        return;
    }
    if (key == VK_F8 && state.inputMode == EIM_NUMBERS && TakesInput(window, state)) {
        // A number field has no use for "*": the key gives the "+" of an international number.
        OnChar(window, state, u'+');
        state.tapChar = u'*';
        return;
    }
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
        {
            StateLock lock(StateMutex());
            size_t caret = state.text.Caret();
            state.text.MoveCaret(key == VK_LEFT ? state.text.PositionBefore(caret)
                                                : state.text.PositionAfter(caret));
        }
        ShowCaret(window, state);
        break;
    }
    case VK_UP:
    case VK_DOWN:
        if (!MoveVertically(window, state, key == VK_UP ? -1 : 1, true)) {
            return;
        }
        break;
    default: return;
    }
    InvalidateRect(window, nullptr, TRUE);
}

LRESULT DialogCode(HWND window, EditState& state, const MSG* message) {
    LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
    if (message != nullptr && message->message == WM_KEYDOWN) {
        WPARAM key = message->wParam;
        // In a single-line field MoveVertically answers false each time, so Up and Down go to the
        // dialog manager there. Left and Right keep DLGC_WANTARROWS even at the ends of the text.
        if ((key == VK_UP || key == VK_DOWN) &&
            !MoveVertically(window, state, key == VK_UP ? -1 : 1, false)) {
            code &= ~DLGC_WANTARROWS;
        }
        // When the dialog manager asks about one key, only Enter is claimed this way, so Tab still
        // moves the focus. A query without a message claims all keys.
        if (key == VK_RETURN && state.multiline && state.wantReturn) {
            code |= DLGC_WANTALLKEYS;
        }
    } else if (message == nullptr && state.multiline && state.wantReturn) {
        code |= DLGC_WANTALLKEYS;
    }
    return code;
}

LRESULT GetText(const EditState& state, WPARAM size, LPWSTR buffer) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    const std::u16string& text = state.text.Text();
    size_t copied = CharacterCut(text.c_str(), text.size(), static_cast<size_t>(size) - 1);
    std::copy_n(text.data(), copied, buffer);
    buffer[copied] = 0;
    return static_cast<LRESULT>(copied);
}

LRESULT GetSelection(const EditState& state, WPARAM start, LPARAM end) {
    auto first = static_cast<DWORD>(state.text.SelectionStart());
    auto last = static_cast<DWORD>(state.text.SelectionEnd());
    if (auto* out = reinterpret_cast<DWORD*>(start)) {
        *out = first;
    }
    if (auto* out = reinterpret_cast<DWORD*>(end)) {
        *out = last;
    }
    // Each half of the result has 16 bits, so larger positions are cut to 0xFFFF. The two output
    // pointers get the full values, and either may be null.
    return MAKELRESULT(std::min<DWORD>(first, 0xFFFF), std::min<DWORD>(last, 0xFFFF));
}

LRESULT OnCreate(HWND window, const CREATESTRUCTW* create) {
    auto state = std::make_unique<EditState>();
    DWORD style = static_cast<DWORD>(create->style);
    state->multiline = (style & ES_MULTILINE) != 0;
    state->wantReturn = (style & ES_WANTRETURN) != 0;
    state->wrap = state->multiline && (style & ES_AUTOHSCROLL) == 0;
    state->readOnly = (style & ES_READONLY) != 0;
    state->inputMode = EIM_TEXT;
    if (create->lpszName != nullptr) {
        state->text.Replace(create->lpszName);
    }
    // The table owns the state from here on. Refresh needs the window's state complete, with text
    // and styles set, and the first text sends no EN_UPDATE.
    EditState* added = Edits().Add(window, std::move(state));
    Refresh(window, *added);
    return 0;
}

} // namespace

LRESULT CALLBACK EditProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    // No state exists until OnCreate has added it, so this comes before the lookup. Messages that
    // arrive earlier, or after WM_NCDESTROY, fall to DefWindowProcW.
    if (msg == WM_CREATE) {
        return OnCreate(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
    }
    EditState* state = Edits().Find(window);
    if (state == nullptr) {
        return DefWindowProcW(window, msg, wParam, lParam);
    }
    switch (msg) {
    case WM_NCDESTROY: Edits().Remove(window); return DefWindowProcW(window, msg, wParam, lParam);
    case WM_TIMER:
        if (wParam == kTapTimer) {
            CommitTap(window, *state);
        }
        return 0;
    case WM_SETTEXT: {
        CommitTap(window, *state);
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        Shown before;
        {
            StateLock lock(StateMutex());
            before = ShownNow(*state);
            state->text.Replace(text != nullptr ? text : u"");
            // `before` still holds the old scroll position, so a field that was scrolled is
            // painted whole.
            state->topLine = 0;
            state->scrollX = 0;
        }
        TextChanged(window, *state, before);
        return TRUE;
    }
    case WM_GETTEXT: return GetText(*state, wParam, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(state->text.Length());
    case WM_SETFONT: {
        StateLock lock(StateMutex());
        // Only the handle is kept and nothing here deletes it, so the font must outlive its use by
        // the field. The lock ends with the braces, before Refresh takes it again.
        state->font = reinterpret_cast<HFONT>(wParam);
    }
        Refresh(window, *state);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_SIZE: Refresh(window, *state); return 0;
    case WM_STYLECHANGING:
        // A style replaced whole (a field disabled with SetWindowLongW(GWL_STYLE,
        // WS_DISABLED)) keeps the field a visible child with its edit styles.
        if (static_cast<int>(wParam) == GWL_STYLE) {
            auto* change = reinterpret_cast<STYLESTRUCT*>(lParam);
            if ((change->styleOld & WS_CHILD) && !(change->styleNew & WS_CHILD)) {
                // Only a style that loses WS_CHILD is mended, and new bits stay: old 0x50000004
                // (child, visible, multi-line) with new 0x08000000 (disabled) gives 0x58000004.
                change->styleNew |= change->styleOld & kKeptStyle;
            }
        }
        return 0;
    case WM_STYLECHANGED:
    case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); return 0;
    // PaintEdit fills the background itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintEdit(window, *state); return 0;
    case WM_GETDLGCODE: return DialogCode(window, *state, reinterpret_cast<const MSG*>(lParam));
    case WM_CHAR: OnChar(window, *state, wParam); return 0;
    case WM_KEYDOWN: OnKeyDown(window, *state, wParam); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        CommitTap(window, *state);
        {
            StateLock lock(StateMutex());
            state->focused = msg == WM_SETFOCUS;
        }
        InvalidateRect(window, nullptr, TRUE);
        NMHDR notice{};
        NotifyParent(window, &notice, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    }
    case EM_LIMITTEXT: {
        StateLock lock(StateMutex());
        state->text.SetLimit(static_cast<size_t>(wParam));
        return 0;
    }
    case EM_GETLIMITTEXT:
        // A lifted limit is stored as the largest size_t, which would turn negative as an LRESULT.
        return static_cast<LRESULT>(std::min<size_t>(state->text.Limit(), 0x7FFFFFFF));
    case EM_SETSEL: {
        {
            StateLock lock(StateMutex());
            // The cast through int keeps -1 as -1 where WPARAM is wider than 32 bits, and
            // EditText::Select depends on that value.
            state->text.Select(static_cast<long>(static_cast<int>(wParam)),
                               static_cast<long>(static_cast<int>(lParam)));
        }
        ShowCaret(window, *state);
        InvalidateRect(window, nullptr, TRUE);
        return TRUE;
    }
    case EM_GETSEL: return GetSelection(*state, wParam, lParam);
    case EM_SETINPUTMODE: {
        // Comes before the lock, which CommitTap takes itself.
        CommitTap(window, *state);
        StateLock lock(StateMutex());
        state->inputMode = static_cast<int>(lParam);
        return TRUE;
    }
    default: return DefWindowProcW(window, msg, wParam, lParam);
    }
}

} // namespace handset::controls
