// The static text ("Static"): its window text in its font, never focused.
#include <commctrl.h>

#include <string>

#include "control_procs.h"
#include "control_state.h"
#include "paint_util.h"

namespace handset::controls {

namespace {

struct StaticState {
    HFONT font = nullptr;
    DWORD style = 0;
};

StateTable<StaticState>& Statics() {
    static StateTable<StaticState> table;
    return table;
}

void Paint(HWND window, const StaticState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    FillSolid(dc, client, GetSysColor(COLOR_STATIC));
    ResetDc(dc, state.font);
    // Mode and colour are set after ResetDc, which would otherwise put back opaque text in the
    // window colour.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_STATICTEXT : COLOR_GRAYTEXT));
    int length = GetWindowTextLengthW(window);
    // The length leaves out the terminator that GetWindowTextW writes, hence the extra unit.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    GetWindowTextW(window, text.data(), length + 1);
    UINT format = DT_WORDBREAK;
    // The low two bits hold the alignment; values other than SS_CENTER and SS_RIGHT are drawn
    // left-aligned.
    DWORD align = state.style & 0x3;
    format |= align == SS_CENTER ? DT_CENTER : align == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    if (state.style & SS_NOPREFIX) {
        format |= DT_NOPREFIX;
    }
    DrawTextW(dc, text.data(), length, &client, format);
    EndPaint(window, &paint);
}

} // namespace

LRESULT CALLBACK StaticProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        auto state = std::make_unique<StaticState>();
        state->style = static_cast<DWORD>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->style);
        Statics().Add(window, std::move(state));
        return 0;
    }
    StaticState* state = Statics().Find(window);
    // Messages that arrive before WM_CREATE, such as WM_NCCREATE, find no state yet and take the
    // default handling.
    if (state == nullptr) {
        return DefWindowProcW(window, msg, wParam, lParam);
    }
    switch (msg) {
    // The state is gone after Remove, so the default call must not touch it.
    case WM_NCDESTROY: Statics().Remove(window); return DefWindowProcW(window, msg, wParam, lParam);
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam) != 0) {
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_SETTEXT: {
        // The default procedure stores the text first; the repaint then reads the new text back
        // through GetWindowTextW.
        LRESULT result = DefWindowProcW(window, msg, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return result;
    }
    case WM_ENABLE: InvalidateRect(window, nullptr, TRUE); return 0;
    // Paint fills the whole client area itself, so erasing beforehand would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(window, *state); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProcW(window, msg, wParam, lParam);
    }
}

} // namespace handset::controls
