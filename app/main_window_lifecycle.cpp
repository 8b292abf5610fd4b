#include <commctrl.h>

#include "common/fonts.h"
#include "app/main_window.h"
#include "common/screen_frame.h"
#include "common/shell.h"
#include "lists/list_table.h"
#include "msglist/folder_view.h"
#include "phonebook/phone_book.h"
#include "resources/resource_ids.h"
#include "signature/signature.h"

namespace {

// Set only when creation ran to its end. A start-up that failed part-way read the list
// file and the signature partly or not at all, and writing those tables back would
// overwrite the files with what was never read.
bool StartupComplete = false;

void InsertColumn(int position, LPCWSTR text, int width) {
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = const_cast<LPWSTR>(text);
    SendMessageW(MessageList, LVM_INSERTCOLUMNW, position, reinterpret_cast<LPARAM>(&column));
}

// The owner-drawn list that fills the window; hidden until the first folder is read.
void CreateMessageList(HWND window) {
    MessageList = CreateWindowExW(WS_EX_STATICEDGE, WC_LISTVIEWW, TEXT(""),
                                  WS_CHILD | WS_TABSTOP | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED |
                                      LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_REPORT,
                                  0, 0, 176, 180, window, nullptr, ProgramInstance, nullptr);
    SendMessageW(MessageList, WM_SETFONT, reinterpret_cast<WPARAM>(NormalFont), TRUE);
    SendMessageW(MessageList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRADIENT);
    // The captions are never shown: the list has no header.
    InsertColumn(0, TEXT("Date"), 40);
    InsertColumn(0, TEXT("Sender"), 130);
}

template <typename Table> void FreeTable(Table** table) {
    if (*table != nullptr) {
        LocalFree(*table);
        *table = nullptr;
    }
}

} // namespace

LRESULT CreateMainWindow(HWND window, UINT, WPARAM, LPARAM) {
    StartupComplete = false;
    if (CreateSoftKeyBar(window, IDR_MAIN_BAR) == nullptr) {
        return -1;
    }
    CreateProgramFonts(window);
    CreateMessageList(window);
    CheckMenuCommand(window, IDM_INBOX, MF_CHECKED);
    SetMainTitle(window, TEXT("SMS: Inbox"));

    FreeTable(&ListTable);
    ListTable = static_cast<struct ListTable*>(LocalAlloc(LPTR, sizeof(struct ListTable)));
    if (ListTable == nullptr) {
        // The window stays up, but without lists, signature, folder or phone book.
        ReportError(window, TEXT("Failed to initialize the mailing list. Out of memory"));
        return 0;
    }
    if (!LoadLists(window)) {
        return -1;
    }
    LoadSignature(window);
    ReloadFolder(window, FolderInbox);
    ShowWindow(MessageList, SW_SHOW);
    SetFocus(MessageList);

    DWORD threadId = 0;
    HANDLE loader = CreateThread(nullptr, 0, LoadPhoneBook, window, 0, &threadId);
    if (loader == nullptr) {
        return -1;
    }
    CloseHandle(loader);
    StartupComplete = true;
    return 0;
}

LRESULT DestroyMainWindow(HWND window) {
    if (StartupComplete) {
        SaveSignature(window);
        SaveLists(window);
    }
    FreeTable(&MessageTable);
    ClosePhoneBook();
    FreeTable(&ListTable);
    DeleteProgramFonts();
    StartupComplete = false;
    PostQuitMessage(0);
    return 1;
}
