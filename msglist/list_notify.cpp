// What MessageList tells the main window: unread messages get BoldFont and their colour
// before the item is drawn, and the action key opens the selected message.
#include <cemapi.h>
#include <commctrl.h>

// The table type comes before common/shell.h, whose pointer of the same name hides it.
#include "store/message_table.h"

#include "common/shell.h"
#include "msglist/folder_view.h"

namespace {

constexpr COLORREF kUnreadText = RGB(150, 75, 150);
constexpr COLORREF kUnreadBackground = RGB(255, 255, 255);

bool IsUnread(DWORD_PTR index) {
    if (MessageTable == nullptr || index >= static_cast<DWORD_PTR>(MessageTable->count)) {
        return false;
    }
    return (MessageTable->records[index].flags & MSGFLAG_READ) == 0;
}

LRESULT CustomDraw(NMLVCUSTOMDRAW* draw) {
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        if (!IsUnread(draw->nmcd.dwItemSpec)) {
            return CDRF_DODEFAULT;
        }
        SelectObject(draw->nmcd.hdc, BoldFont);
        draw->clrText = kUnreadText;
        draw->clrTextBk = kUnreadBackground;
        return CDRF_NEWFONT;
    default: return CDRF_DODEFAULT;
    }
}

} // namespace

LRESULT MessageListNotify(HWND window, UINT, WPARAM, LPARAM lParam) {
    auto header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr || header->hwndFrom != MessageList) {
        return 0;
    }
    switch (header->code) {
    case NM_CUSTOMDRAW: return CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    case LVN_KEYDOWN:
        if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_RETURN && MessageTable != nullptr) {
            OpenSelectedMessage(window);
        }
        return 0;
    default: return 0;
    }
}
