#include "phonebook/contact_picker.h"

#include <commctrl.h>

#include <vector>

#include "common/screen_frame.h"
#include "phonebook/phone_book.h"
#include "resources/resource_ids.h"

namespace {

constexpr int IDC_CONTACTS = 1201;

void InsertColumn(HWND list, int position, LPCWSTR text, int width) {
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = const_cast<LPWSTR>(text);
    SendMessageW(list, LVM_INSERTCOLUMNW, position, reinterpret_cast<LPARAM>(&column));
}

HWND CreateContactList(HWND picker) {
    HWND list = CreateWindowExW(WS_EX_STATICEDGE, WC_LISTVIEWW, TEXT(""),
                                WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                                    LVS_SHOWSELALWAYS | LVS_SORTASCENDING | LVS_NOCOLUMNHEADER,
                                0, 0, 176, 180, picker, reinterpret_cast<HMENU>(IDC_CONTACTS),
                                ProgramInstance, nullptr);
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(NormalFont), TRUE);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRADIENT);
    InsertColumn(list, 0, TEXT("Loc"), 30);
    InsertColumn(list, 0, TEXT("Name"), 140);
    return list;
}

void SetRowText(HWND list, int row, int column, LPCWSTR text) {
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = const_cast<LPWSTR>(text);
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

// Puts the table in the order of the list's rows: `order[r]` is the index of the entry
// shown in row r. The entries are copied once, whatever the order they came in.
void SortEntries(struct PhoneBook* book, const std::vector<int>& order) {
    std::vector<struct PhoneBookEntry> entries(book->entries, book->entries + order.size());
    for (size_t row = 0; row < order.size(); ++row) {
        book->entries[row] = entries[static_cast<size_t>(order[row])];
    }
}

// Fills the list and sorts the table with it, under the lock, so that a SIM change
// arriving meanwhile acts on the sorted table afterwards.
void FillContactList(HWND list) {
    LockPhoneBook();
    struct PhoneBook* book = PhoneBook;
    if (book != nullptr) {
        SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, book->count > 10 ? 138 : 144);
        SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, 30);
        SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
        // Row r shows entry order[r]. Entry i lands among the rows of the entries before
        // it, so the table ends as if each entry had moved to its row when inserted.
        std::vector<int> order;
        order.reserve(static_cast<size_t>(book->count));
        bool moved = false;
        for (int i = 0; i < book->count; ++i) {
            LVITEMW item = {};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = book->entries[i].name;
            int row = static_cast<int>(
                SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
            SetRowText(list, row, 1,
                       book->entries[i].source == PHONE_BOOK_SIM ? TEXT("S") : TEXT("P"));
            if (row < 0 || row > i) {
                row = i;
            }
            order.insert(order.begin() + row, i);
            moved = moved || row != i;
        }
        if (moved) {
            SortEntries(book, order);
        }
        if (book->count > 0) {
            LVITEMW state = {};
            state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
            state.state = LVIS_FOCUSED | LVIS_SELECTED;
            SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
        }
    }
    UnlockPhoneBook();
}

BOOL InitPicker(HWND picker) {
    if (!CreateScreenBar(picker, IDR_PICKER_BAR)) {
        return FALSE;
    }
    SetWindowTextW(picker, TEXT("Select a Contact"));
    HWND list = CreateContactList(picker);
    FillContactList(list);
    ShowWindow(list, SW_SHOW);
    return TRUE;
}

void Choose(HWND picker, LONG row, INT_PTR result) {
    LockPhoneBook();
    if (PhoneBook != nullptr) {
        PhoneBook->picked = row;
    }
    UnlockPhoneBook();
    EndDialog(picker, result);
}

void OnCommand(HWND picker, WPARAM command) {
    switch (command) {
    case IDM_SELECT:
    case IDOK: {
        HWND list = GetDlgItem(picker, IDC_CONTACTS);
        Choose(picker, static_cast<LONG>(SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED)),
               IDOK);
        break;
    }
    case IDM_BACK: Choose(picker, -1, IDCANCEL); break;
    default: break;
    }
}

void OnNotify(HWND picker, NMHDR* notice) {
    HWND list = GetDlgItem(picker, IDC_CONTACTS);
    if (notice->hwndFrom != list) {
        return;
    }
    LockPhoneBook();
    int count = PhoneBook != nullptr ? PhoneBook->count : 0;
    UnlockPhoneBook();
    WrapListNavigation(list, notice, count);
}

INT_PTR CALLBACK ContactPickerProc(HWND picker, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return InitPicker(picker);
    case WM_COMMAND: OnCommand(picker, wParam); return TRUE;
    case WM_NOTIFY: OnNotify(picker, reinterpret_cast<NMHDR*>(lParam)); return FALSE;
    default: return FALSE;
    }
}

} // namespace

INT_PTR OpenContactPicker(HWND owner) {
    return OpenScreen(owner, ContactPickerProc, 0);
}
