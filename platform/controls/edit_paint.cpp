// Painting the edit field: a frame, the visible lines with the selection highlighted, and
// the caret while the field has the focus.
#include <commctrl.h>

#include <algorithm>

#include "edit_state.h"
#include "paint_util.h"

namespace handset::controls {

namespace {

struct Segment {
    size_t start;
    size_t end;
    bool selected;
};

void DrawSegment(HDC dc, const EditState& state, int line, const Segment& segment, int originX,
                 int y, bool enabled) {
    // PaintEdit passes three segments for each line, and those that are empty end here.
    if (segment.end <= segment.start) {
        return;
    }
    // XInLine is told the line, because XOf would place the end of a wrapped line at the start of
    // the line below.
    int left = originX + state.layout.XInLine(line, segment.start);
    int right = originX + state.layout.XInLine(line, segment.end);
    RECT box = {left, y, right, y + state.lineHeight};
    if (segment.selected) {
        FillSolid(dc, box, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    const std::u16string& text = state.text.Text();
    // DT_NOPREFIX draws an "&" as typed instead of underlining the next letter.
    DrawTextW(dc, text.data() + segment.start, static_cast<int>(segment.end - segment.start), &box,
              DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

} // namespace

void PaintEdit(HWND window, const EditState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    bool enabled = IsWindowEnabled(window) != FALSE;
    // WM_ERASEBKGND leaves the background alone, so it is filled here. BeginPaint clips the
    // drawing to the invalid area, so rows outside it keep their pixels.
    FillSolid(dc, client, GetSysColor(COLOR_WINDOW));
    if (!state.readOnly) {
        HBRUSH frame = CreateSolidBrush(GetSysColor(enabled ? COLOR_BTNSHADOW : COLOR_3DLIGHT));
        RECT edges[] = {{0, 0, client.right, 1},
                        {0, client.bottom - 1, client.right, client.bottom},
                        {0, 0, 1, client.bottom},
                        {client.right - 1, 0, client.right, client.bottom}};
        for (const RECT& edge : edges) {
            FillRect(dc, &edge, frame);
        }
        DeleteObject(frame);
    }
    ResetDc(dc, state.Font());
    SetBkMode(dc, TRANSPARENT);

    bool showSelection = state.focused;
    size_t selectionStart = state.text.SelectionStart();
    size_t selectionEnd = state.text.SelectionEnd();
    // A real selection goes first; the pending letter is marked only when there is none.
    if (state.tap.Pending() && selectionStart == selectionEnd) {
        // The letter a further press of the same key would change.
        selectionStart = state.tapPosition;
        selectionEnd = state.tapPosition + 1;
    }
    int originX = kEditMargin - state.scrollX;
    const std::vector<EditLine>& lines = state.layout.Lines();
    for (int i = state.topLine; i < state.layout.LineCount(); ++i) {
        int y = kEditTopMargin + (i - state.topLine) * state.lineHeight;
        if (y >= client.bottom) {
            break;
        }
        // When TextChanged invalidated only some rows, the other lines are skipped here.
        if (y + state.lineHeight <= paint.rcPaint.top || y >= paint.rcPaint.bottom) {
            continue; // outside what is painted again
        }
        const EditLine& line = lines[static_cast<size_t>(i)];
        size_t from = std::clamp(selectionStart, line.start, line.end);
        size_t to = std::clamp(selectionEnd, line.start, line.end);
        if (!showSelection) {
            // Without the focus the first segment covers the whole line and the other two are
            // empty.
            from = to = line.end;
        }
        DrawSegment(dc, state, i, {line.start, from, false}, originX, y, enabled);
        DrawSegment(dc, state, i, {from, to, true}, originX, y, enabled);
        DrawSegment(dc, state, i, {to, line.end, false}, originX, y, enabled);
    }
    // The caret is a bar drawn with the text, not the system's caret, so whatever moves it must
    // also invalidate its line. ShowCaret has scrolled that line into view beforehand.
    if (state.focused && enabled && !state.readOnly) {
        size_t caret = state.text.Caret();
        int line = state.layout.LineOf(caret);
        int y = kEditTopMargin + (line - state.topLine) * state.lineHeight;
        int x = originX + state.layout.XOf(caret);
        RECT bar = {x, y, x + 1, y + state.lineHeight};
        FillSolid(dc, bar, GetSysColor(COLOR_WINDOWTEXT));
    }
    EndPaint(window, &paint);
}

} // namespace handset::controls
