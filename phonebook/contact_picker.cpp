#include "phonebook/contact_picker.h"

#include <commctrl.h>
#include <wcrt.h>

#include <algorithm>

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
    // Also inserted at position 0, which pushes "Loc" to column 1: the name is then the item text
    // the list sorts by, and the S or P mark its subitem.
    InsertColumn(list, 0, TEXT("Name"), 140);
    return list;
}

void SetRowText(HWND list, int row, int column, LPCWSTR text) {
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = const_cast<LPWSTR>(text);
    SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

// What the rows show, row r entry r, as of the last fill: a SIM change may alter the
// table before the picker hears of it, and the rows must still say what was chosen.
struct PhoneBookEntry ShownEntries[MAX_PHONE_BOOK_ENTRIES];
LONG ShownCount;
// The table's change count at the last fill.
LONG ShownChanges;

// Where each entry went in: row InsertedRow[i] among the rows of the entries before it.
int InsertedRow[MAX_PHONE_BOOK_ENTRIES];
// The entry each row shows once every entry is in: RowEntry[r].
int RowEntry[MAX_PHONE_BOOK_ENTRIES];
// The rows not yet given an entry, as a binary indexed tree of counts over rows 1..n.
int FreeRows[MAX_PHONE_BOOK_ENTRIES + 1];

// Works out RowEntry from InsertedRow. Every entry inserted later pushed down the rows at
// and after its own, so, going back from the last, entry i shows on the InsertedRow[i]-th
// row that no later entry took. No row already placed is shifted.
void PlaceInsertedRows(int count) {
    for (int k = 1; k <= count; ++k) {
        FreeRows[k] = k & -k; // every row free
    }
    int top = 1;
    while (top * 2 <= count) {
        top *= 2;
    }
    for (int i = count - 1; i >= 0; --i) {
        int wanted = InsertedRow[i] + 1;
        int row = 0;
        for (int step = top; step > 0; step /= 2) {
            if (row + step <= count && FreeRows[row + step] < wanted) {
                row += step;
                wanted -= FreeRows[row];
            }
        }
        RowEntry[row] = i;
        for (int k = row + 1; k <= count; k += k & -k) {
            FreeRows[k]--;
        }
    }
}

// A contact without a name shows its number, so that two of them can be told apart.
LPWSTR RowText(struct PhoneBookEntry* entry) {
    return entry->name[0] != 0 ? entry->name : entry->number;
}

int SelectedRow(HWND list) {
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
}

void SelectRow(HWND list, int row) {
    LVITEMW state = {};
    state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    state.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    SendMessageW(list, LVM_ENSUREVISIBLE, row, FALSE);
}

// Fills the list and sorts the table with it; the caller holds the lock, so that a SIM
// change arriving meanwhile acts on the sorted table afterwards. Row 0 is selected.
void FillContactList(HWND list) {
    struct PhoneBook* book = PhoneBook;
    ShownCount = 0;
    ShownChanges = PhoneBookChanges;
    if (book == nullptr) {
        return;
    }
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, book->count > 10 ? 138 : 144);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, 30);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    bool moved = false;
    for (int i = 0; i < book->count; ++i) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = RowText(&book->entries[i]);
        int row = static_cast<int>(
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        SetRowText(list, row, 1, book->entries[i].source == PHONE_BOOK_SIM ? TEXT("S") : TEXT("P"));
        if (row < 0 || row > i) {
            row = i;
        }
        InsertedRow[i] = row;
        moved = moved || row != i;
    }
    ShownCount = book->count;
    // The table is put in the order of the rows through the copy the picker keeps.
    if (moved) {
        PlaceInsertedRows(book->count);
        for (int row = 0; row < ShownCount; ++row) {
            ShownEntries[row] = book->entries[RowEntry[row]];
        }
        std::copy(ShownEntries, ShownEntries + ShownCount, book->entries);
    } else {
        std::copy(book->entries, book->entries + ShownCount, ShownEntries);
    }
    if (ShownCount > 0) {
        SelectRow(list, 0);
    }
}

// The row that shows `entry` now: a SIM entry by its location (a store there changes
// its texts, not which entry it is), a phone contact by its texts; -1 when it is gone.
int RowOf(const struct PhoneBookEntry& entry) {
    for (int row = 0; row < ShownCount; ++row) {
        const struct PhoneBookEntry& shown = ShownEntries[row];
        bool same = entry.source == PHONE_BOOK_SIM
                        ? shown.source == PHONE_BOOK_SIM && shown.simIndex == entry.simIndex
                        : shown.source == entry.source && wcscmp(shown.name, entry.name) == 0 &&
                              wcscmp(shown.number, entry.number) == 0;
        if (same) {
            return row;
        }
    }
    return -1;
}

// Shows the table as it is now when it has changed since the last fill, with the
// selection on the entry it was on, or on the row that took the place of one that is
// gone. Answers whether the selected row still shows what it showed, texts and all.
// The caller holds the lock.
bool ShowChanges(HWND list) {
    if (ShownChanges == PhoneBookChanges) {
        return true;
    }
    int row = SelectedRow(list);
    bool had = row >= 0 && row < ShownCount;
    struct PhoneBookEntry was = {};
    if (had) {
        was = ShownEntries[row];
    }
    FillContactList(list);
    int now = had ? RowOf(was) : -1;
    bool same = now >= 0 && wcscmp(ShownEntries[now].name, was.name) == 0 &&
                wcscmp(ShownEntries[now].number, was.number) == 0;
    if (now < 0) {
        now = std::min(std::max(row, 0), static_cast<int>(ShownCount) - 1);
    }
    if (now >= 0) {
        SelectRow(list, now);
    }
    return same;
}

BOOL InitPicker(HWND picker) {
    if (!CreateScreenBar(picker, IDR_PICKER_BAR)) {
        return FALSE;
    }
    SetWindowTextW(picker, TEXT("Select a Contact"));
    HWND list = CreateContactList(picker);
    LockPhoneBook();
    PhoneBookWatcher = picker;
    FillContactList(list);
    UnlockPhoneBook();
    ShowWindow(list, SW_SHOW);
    return TRUE;
}

// Select hands over the entry of the selected row. When the table changed under the
// rows and that row no longer shows what the person chose, the picker shows the table
// as it is and stays, for a choice made on what is there.
void Select(HWND picker) {
    HWND list = GetDlgItem(picker, IDC_CONTACTS);
    LockPhoneBook();
    bool chosen = ShowChanges(list);
    if (chosen && PhoneBook != nullptr) {
        PhoneBook->picked = SelectedRow(list);
    }
    UnlockPhoneBook();
    if (chosen) {
        EndDialog(picker, IDOK);
    }
}

void Back(HWND picker) {
    LockPhoneBook();
    if (PhoneBook != nullptr) {
        PhoneBook->picked = -1;
    }
    UnlockPhoneBook();
    EndDialog(picker, IDCANCEL);
}

void OnCommand(HWND picker, WPARAM command) {
    switch (command) {
    case IDM_SELECT:
    case IDOK: Select(picker); break;
    // The handset's Back key comes as IDCANCEL and leaves as the soft key does.
    case IDM_BACK:
    case IDCANCEL: Back(picker); break;
    default: break;
    }
}

void OnNotify(HWND picker, NMHDR* notice) {
    HWND list = GetDlgItem(picker, IDC_CONTACTS);
    if (notice->hwndFrom != list) {
        return;
    }
    // The keys move over the rows there are, whatever the table holds by now.
    WrapListNavigation(list, notice, static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)));
}

void OnDestroy() {
    LockPhoneBook();
    PhoneBookWatcher = nullptr;
    UnlockPhoneBook();
}

INT_PTR CALLBACK ContactPickerProc(HWND picker, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return InitPicker(picker);
    case WM_COMMAND: OnCommand(picker, wParam); return TRUE;
    case WM_NOTIFY: OnNotify(picker, reinterpret_cast<NMHDR*>(lParam)); return FALSE;
    case WM_PHONE_BOOK_CHANGED: {
        LockPhoneBook();
        ShowChanges(GetDlgItem(picker, IDC_CONTACTS));
        UnlockPhoneBook();
        return TRUE;
    }
    case WM_DESTROY: OnDestroy(); return FALSE;
    default: return FALSE;
    }
}

} // namespace

INT_PTR OpenContactPicker(HWND owner) {
    return OpenScreen(owner, ContactPickerProc, 0);
}
