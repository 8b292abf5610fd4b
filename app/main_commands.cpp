#include "app/main_window.h"
#include "common/shell.h"
#include "lists/list_manager.h"
#include "msglist/folder_view.h"
#include "resources/resource_ids.h"
#include "signature/options.h"

namespace {

LRESULT Exit(HWND window, WORD, LPARAM, WORD) {
    // WM_DESTROY is handled inside this call, so the tables are freed and the quit message is
    // posted before it returns.
    DestroyWindow(window);
    return 0;
}

LRESULT Forward(HWND window, WORD command, LPARAM, WORD) {
    return ForwardSelectedMessage(window, command);
}

LRESULT Reply(HWND window, WORD command, LPARAM, WORD) {
    return ReplyToSelectedMessage(window, command);
}

LRESULT New(HWND window, WORD command, LPARAM, WORD) {
    return ComposeNewMessage(window, command);
}

LRESULT ShowFolder(HWND window, WORD command, LPARAM, WORD) {
    return SwitchFolder(window, command);
}

LRESULT ManageLists(HWND window, WORD, LPARAM, WORD) {
    OpenListManager(window);
    return 0;
}

LRESULT EditOptions(HWND window, WORD, LPARAM, WORD) {
    OpenOptions(window);
    return 0;
}

struct MainCommandRow {
    WORD command;
    MainCommandHandler handler;
};

const MainCommandRow MainCommandTable[] = {
    {IDM_EXIT, Exit},
    {IDM_FORWARD, Forward},
    {IDM_REPLY, Reply},
    {IDM_NEW, New},
    {IDM_INBOX, ShowFolder},
    {IDM_SENT_ITEMS, ShowFolder},
    {IDM_DRAFTS, ShowFolder},
    {IDM_OUTBOX, ShowFolder},
    {IDM_DELETED_ITEMS, ShowFolder},
    {IDM_MANAGE_LIST, ManageLists},
    {IDM_ABOUT, ShowAbout},
    {IDM_OPTIONS, EditOptions},
};

} // namespace

LRESULT DispatchMainCommand(HWND window, UINT, WPARAM wParam, LPARAM lParam) {
    WORD command = LOWORD(wParam);
    for (const MainCommandRow& row : MainCommandTable) {
        if (row.command == command) {
            // After Exit the window no longer exists, so nothing past this call may use it.
            row.handler(window, command, lParam, HIWORD(wParam));
            return 1;
        }
    }
    // Unknown commands stop here: they never reach the default procedure.
    return 0;
}
