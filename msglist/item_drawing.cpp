// Painting a MessageList item: sender and date or time on top, the preview and "..."
// below, the selection colours, and a line at the item's top and bottom edges.
#include "msglist/item_drawing.h"

#include <wcrt.h>

#include "common/shell.h"

namespace {

constexpr int kSenderCapacity = 1024;
constexpr int kDateCapacity = 1024;
constexpr int kPreviewCapacity = 256;

struct ItemTexts {
    WCHAR sender[kSenderCapacity];
    WCHAR date[kDateCapacity];
    WCHAR preview[kPreviewCapacity];
    bool cut; // the preview is shorter than the body
};

void BuildTexts(HDC dc, const RECT& rect, const MessageRecord& record, ItemTexts* texts) {
    const WCHAR* sender = record.name[0] != 0 ? record.name : record.number;
    wcsncpy(texts->sender, sender, kSenderCapacity - 1);
    FormatItemDate(record.time, texts->date, kDateCapacity);
    int length = PreviewLength(dc, record.body, rect.right - rect.left);
    wcsncpy(texts->preview, record.body, static_cast<size_t>(length));
    texts->cut = static_cast<size_t>(length) < wcslen(record.body);
}

void DrawTexts(HDC dc, const RECT& rect, const ItemTexts& texts) {
    DrawItemText(dc, texts.sender, rect.left, rect.top, rect.right, rect.bottom, true, true);
    DrawItemText(dc, texts.date, rect.left, rect.top, rect.right, rect.bottom, true, false);
    DrawItemText(dc, texts.preview, rect.left, rect.top, rect.right, rect.bottom, false, true);
    if (texts.cut) {
        DrawItemText(dc, TEXT("..."), rect.left, rect.top, rect.right, rect.bottom, false, false);
    }
}

void DrawSeparators(HDC dc, const RECT& rect) {
    MoveToEx(dc, 0, rect.bottom, nullptr);
    LineTo(dc, rect.right, rect.bottom);
    MoveToEx(dc, 0, rect.top, nullptr);
    LineTo(dc, rect.right, rect.top);
}

} // namespace

LRESULT DrawMessageListItem(HWND, UINT, WPARAM, LPARAM lParam) {
    auto item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item == nullptr || item->hwndItem != MessageList) {
        return 1;
    }
    // Index -1 is an empty list taking the focus. Items without a record (no table, or
    // beyond what a failed read delivered) stay blank.
    if (item->itemID == static_cast<UINT>(-1) || MessageTable == nullptr ||
        item->itemID >= static_cast<UINT>(MessageTable->count)) {
        return 1;
    }
    // The focus alone draws nothing: the selection colours show the current item.
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        DrawMessageItem(item);
    }
    return 1;
}

void DrawMessageItem(const DRAWITEMSTRUCT* item) {
    HDC dc = item->hDC;
    const RECT& rect = item->rcItem;
    ItemTexts texts = {};
    BuildTexts(dc, rect, MessageTable->records[item->itemID], &texts);

    if (item->itemState & ODS_SELECTED) {
        HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
        FillRect(dc, &rect, highlight);
        DeleteObject(highlight);
        COLORREF text = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        COLORREF background = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        DrawTexts(dc, rect, texts);
        SetTextColor(dc, text);
        SetBkColor(dc, background);
    } else {
        SetBkMode(dc, TRANSPARENT);
        DrawTexts(dc, rect, texts);
    }
    DrawSeparators(dc, rect);
}
