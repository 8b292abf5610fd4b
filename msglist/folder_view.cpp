// Loading a folder into MessageTable and MessageList, the Folders menu and the caption.
#include "msglist/folder_view.h"

#include <commctrl.h>
#include <wcrt.h>

#include <new>

// The table type comes before common/shell.h, whose pointer of the same name hides it.
#include "store/message_table.h"
#include "store/store_session.h"

#include "common/screen_frame.h"
#include "common/shell.h"
#include "resources/resource_ids.h"

// Shows one store folder at a time: a folder command is looked up in FolderTable, the shared
// MessageTable is thrown away and read anew, and its records become the rows of MessageList. Row i
// stands for record i, which lets other code use the selected row as an index into the table.
// FillMessageList reads MessageTable without a null check, so it may run only once a table exists.
// Rebuilding or emptying the list ends by updating the menu, because Reply and Forward depend on
// the selection.
WCHAR TitleText[TitleTextLength];

namespace {

struct FolderEntry {
    WORD command;
    FolderId folder;
    LPCWSTR caption;
};

// The longest caption, "SMS: Deleted Items", has 18 characters and fits TitleText's 20 with its
// terminator; a new one may have at most 19.
const FolderEntry FolderTable[] = {
    {IDM_INBOX, FolderInbox, TEXT("SMS: Inbox")},
    {IDM_SENT_ITEMS, FolderSentItems, TEXT("SMS: Sent Items")},
    {IDM_DELETED_ITEMS, FolderDeletedItems, TEXT("SMS: Deleted Items")},
    {IDM_DRAFTS, FolderDrafts, TEXT("SMS: Drafts")},
    {IDM_OUTBOX, FolderOutbox, TEXT("SMS: Outbox")},
};

const FolderEntry* FindFolder(int command) {
    for (const FolderEntry& entry : FolderTable) {
        if (entry.command == command) {
            return &entry;
        }
    }
    return nullptr;
}

// Fewer than five items leave room for the list's scroll mark.
constexpr int kSenderColumnWide = 134;
constexpr int kSenderColumnNarrow = 128;
constexpr int kDateColumn = 40;
constexpr int kScrollingCount = 5;

void SetColumnWidth(int column, int width) {
    SendMessageW(MessageList, LVM_SETCOLUMNWIDTH, column, MAKELPARAM(width, 0));
}

void SetItemText(int item, int column, LPCWSTR text) {
    LVITEMW cell = {};
    cell.iSubItem = column;
    cell.pszText = const_cast<LPWSTR>(text);
    SendMessageW(MessageList, LVM_SETITEMTEXTW, item, reinterpret_cast<LPARAM>(&cell));
}

// The row must exist before its texts can be set, so it goes in with an empty text first. Callers
// add rows in ascending order from 0, which keeps row and record numbers equal.
void InsertRecordItem(int index, const MessageRecord& record) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(TEXT(""));
    SendMessageW(MessageList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));

    SetItemText(index, 0, record.body);
    SYSTEMTIME time = {};
    FileTimeToSystemTime(&record.time, &time);
    WCHAR date[16] = {};
    // Month before day, in UTC without conversion: 7 March gives "3/7".
    swprintf(date, 16, TEXT("%d/%d"), time.wMonth, time.wDay);
    SetItemText(index, 1, date);
}

void SelectFirstItem() {
    LVITEMW item = {};
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    // The control changes only the state bits named in the mask.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(MessageList, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
}

// With no table the old items would show records that are gone.
void EmptyMessageList(HWND window) {
    SendMessageW(MessageList, LVM_DELETEALLITEMS, 0, 0);
    UpdateMessageCommands(window);
}

} // namespace

void ReloadFolder(HWND window, FolderId folder) {
    if (MessageTable != nullptr) {
        LocalFree(MessageTable);
        MessageTable = nullptr;
    }
    // LPTR zeroes the block, so `count` is 0 until the session delivers records. `struct` is
    // needed because the pointer hides the type's name.
    MessageTable = static_cast<struct MessageTable*>(LocalAlloc(LPTR, sizeof(struct MessageTable)));
    if (MessageTable == nullptr) {
        ReportError(window, TEXT("Out of memory"));
        EmptyMessageList(window);
        return;
    }
    MessageTable->folder = folder;

    // A session that cannot even be made reads nothing: the folder was not retrieved.
    StoreSession* session = new (std::nothrow) StoreSession(folder);
    if (session != nullptr) {
        session->ReadFolder(MessageTable);
    }
    if (session == nullptr || session->LastError() != 0) {
        ReportError(window, TEXT("Failure encountered while retrieving SMS"));
    } else {
        FillMessageList(window);
    }
    // Comes after the LastError check, which still needs the session; deleting null does nothing.
    delete session;
}

int FillMessageList(HWND window) {
    // Four messages give columns of 134 + 40 = 174 pixels, five give 128 + 40 = 168.
    SetColumnWidth(0,
                   MessageTable->count < kScrollingCount ? kSenderColumnWide : kSenderColumnNarrow);
    SetColumnWidth(1, kDateColumn);
    SendMessageW(MessageList, LVM_DELETEALLITEMS, 0, 0);
    for (int i = 0; i < MessageTable->count; ++i) {
        InsertRecordItem(i, MessageTable->records[i]);
    }
    if (MessageTable->count > 0) {
        SelectFirstItem();
    }
    // Has to follow SelectFirstItem: before it the new rows have no selection, and both commands
    // would be greyed.
    UpdateMessageCommands(window);
    return 0;
}

int SwitchFolder(HWND window, int command) {
    const FolderEntry* target = FindFolder(command);
    if (target == nullptr) {
        return 0;
    }
    // A failed allocation leaves the table null, so choosing the same folder again makes another
    // attempt.
    if (MessageTable != nullptr && MessageTable->folder == target->folder) {
        return 0;
    }
    ReloadFolder(window, target->folder);
    // Marks and caption name the folder asked for, even when it could not be read.
    CheckMenuCommand(window, target->command, MF_CHECKED);
    for (const FolderEntry& entry : FolderTable) {
        if (entry.command != target->command) {
            CheckMenuCommand(window, entry.command, MF_UNCHECKED);
        }
    }
    SetMainTitle(window, target->caption);
    return 0;
}

void SetMainTitle(HWND window, LPCWSTR caption) {
    wcsncpy(TitleText, caption, TitleTextLength - 1);
    // wcsncpy adds no terminator when the caption fills all 19 places.
    TitleText[TitleTextLength - 1] = 0;
    SetWindowTextW(window, TitleText);
}

void CheckMenuCommand(HWND window, UINT command, UINT state) {
    CheckMenuItem(FindBarPopup(window, IDM_MENU), command, MF_BYCOMMAND | state);
}

int SelectedMessageItem() {
    // The search begins after the given index, so -1 includes item 0.
    return static_cast<int>(SendMessageW(MessageList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                         MAKELPARAM(LVNI_SELECTED, 0)));
}

void UpdateMessageCommands(HWND window) {
    HMENU popup = FindBarPopup(window, IDM_MENU);
    UINT state = SelectedMessageItem() == -1 ? MF_GRAYED : MF_ENABLED;
    EnableMenuItem(popup, IDM_REPLY, MF_BYCOMMAND | state);
    EnableMenuItem(popup, IDM_FORWARD, MF_BYCOMMAND | state);
}
