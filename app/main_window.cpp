#include <aygshell.h>
#include <commctrl.h>

// The item drawing brings the message table's header, which must come before shell.h:
// it measures the table by a name that shell.h's pointer would hide.
#include "msglist/item_drawing.h"

#include "app/main_window.h"
#include "common/shell.h"
#include "msglist/folder_view.h"

namespace {

// Every MessageList item is two rows of 18 pixels, whatever the font.
constexpr UINT kMessageItemHeight = 36;

typedef LRESULT (*MainMessageHandler)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct MainMessageRow {
    UINT message;
    MainMessageHandler handler;
};

// Back pressed in the list goes where the platform would send it.
LRESULT ForwardHotKey(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    SHSendBackToFocusWindow(message, wParam, lParam);
    return 0;
}

const MainMessageRow MainMessageTable[] = {
    {WM_CREATE, CreateMainWindow},
    {WM_COMMAND, DispatchMainCommand},
    {WM_HOTKEY, ForwardHotKey},
};

LRESULT NotifyFromChild(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT answer = MessageListNotify(window, message, wParam, lParam);
    auto header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->hwndFrom == MessageList && header->code == NM_CUSTOMDRAW) {
        return answer;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    for (const MainMessageRow& row : MainMessageTable) {
        if (row.message == message) {
            return row.handler(window, message, wParam, lParam);
        }
    }

    switch (message) {
    case WM_DESTROY: return DestroyMainWindow(window);
    case WM_SETFOCUS: SetFocus(MessageList); return DefWindowProcW(window, message, wParam, lParam);
    case WM_NOTIFY: return NotifyFromChild(window, message, wParam, lParam);
    case WM_DRAWITEM: return DrawMessageListItem(window, message, wParam, lParam);
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kMessageItemHeight;
        return 1;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}
