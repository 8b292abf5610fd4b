// The list manager screen: its controls, the display of the table, the Menu's greying,
// the focus moves between the spin box and the members, and its commands.
#include "lists/list_manager.h"

#include <aygshell.h>
#include <commctrl.h>
#include <wcrt.h>

#include "common/screen_frame.h"
#include "common/shell.h"
#include "lists/list_edits.h"
#include "lists/list_editor.h"
#include "resources/resource_ids.h"

// The editor uses these controls too: it reads the selected list and row from them while this
// screen lies under it.
HWND ListNameBox;
HWND ListNameUpDown;
HWND MemberView;
// Is 1 from the activation of the screen until the member view next gets the focus; OnMemberFocus
// then sends that focus on to the spin box.
LONG ListManagerActivated;

namespace {

// WS_VISIBLE is left out because ShowWindow shows the view once its font and columns are set.
constexpr DWORD MemberViewStyle = WS_CHILD | WS_TABSTOP | LVS_NOCOLUMNHEADER | LVS_EDITLABELS |
                                  LVS_SORTASCENDING | LVS_SINGLESEL | LVS_REPORT;
static_assert(MemberViewStyle == 0x40014215);
// The spin box's two halves are children of the screen like every other control.
constexpr DWORD ListNameBoxStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_SORT | LBS_NOTIFY;
constexpr DWORD ListNameUpDownStyle = WS_CHILD | WS_VISIBLE | UDS_WRAP | UDS_SETBUDDYINT |
                                      UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_HORZ | UDS_EXPANDABLE;
static_assert((ListNameBoxStyle & ~WS_CHILD) == 0x10010103);
static_assert((ListNameUpDownStyle & ~WS_CHILD) == 0x10000267);

constexpr UINT RowStates = LVIS_SELECTED | LVIS_FOCUSED;

// Whether this opening is the compose screen's list picker; fixed until the screen ends.
bool PickerMode;

// Each column goes in at index 0 and pushes the earlier ones right, so the phone column, inserted
// first, ends up as column 1 and the name as column 0.
void InsertMemberColumn(int width, LPCWSTR caption) {
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = width;
    column.pszText = const_cast<LPWSTR>(caption);
    SendMessageW(MemberView, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
}

void CreateListManagerControls(HWND screen) {
    MemberView = CreateWindowExW(WS_EX_STATICEDGE, WC_LISTVIEWW, TEXT(""), MemberViewStyle, 0, 20,
                                 176, 160, screen, NULL, ProgramInstance, NULL);
    SendMessageW(MemberView, WM_SETFONT, reinterpret_cast<WPARAM>(SmallFont), TRUE);
    SendMessageW(MemberView, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRADIENT);
    InsertMemberColumn(72, TEXT("Phone"));
    InsertMemberColumn(100, TEXT("Name"));
    ShowWindow(MemberView, SW_SHOW);

    ListNameBox = CreateWindowExW(0, WC_LISTBOXW, NULL, ListNameBoxStyle, 0, 0, 176, 20, screen,
                                  NULL, ProgramInstance, NULL);
    ListNameUpDown = CreateWindowExW(0, UPDOWN_CLASSW, NULL, ListNameUpDownStyle, 0, 0, 0, 0,
                                     screen, NULL, ProgramInstance, NULL);
    SendMessageW(ListNameUpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(ListNameBox), 0);
}

// Row -1 stands for all rows. The mask limits the change to selection and focus, so a state of 0
// clears both.
void SetRowStates(int row, UINT state) {
    LVITEMW item = {};
    item.state = state;
    item.stateMask = RowStates;
    SendMessageW(MemberView, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

int SelectedRow() {
    return static_cast<int>(SendMessageW(MemberView, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
}

void ReadRowText(int row, int column, LPWSTR text) {
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = LIST_TEXT_SIZE;
    SendMessageW(MemberView, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

// The box sorts its names, so a box index is not a table index. Each entry therefore carries the
// address of its list as item data, set at the index LB_ADDSTRING returned. Afterwards the first
// name in sort order is selected, whatever was selected before.
void FillNames() {
    SendMessageW(ListNameBox, LB_RESETCONTENT, 0, 0);
    for (LONG i = 0; i < ListTable->count; i++) {
        struct DistributionList* list = &ListTable->lists[i];
        LRESULT at =
            SendMessageW(ListNameBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list->name));
        SendMessageW(ListNameBox, LB_SETITEMDATA, at, reinterpret_cast<LPARAM>(list));
    }
    SendMessageW(ListNameBox, LB_SETCURSEL, 0, 0);
}

// Row p now shows member i; moves the members p..i-1 one place up to make it so.
void MoveMemberToRow(struct DistributionList* list, int i, int p) {
    // With members Bo, Cy, Al and i = 2, p = 0, Al is set aside, Cy and Bo move to 2 and 1, and Al
    // goes to 0. The loop runs downwards so that no member is overwritten before it was copied.
    struct ListMember moved = list->members[i];
    for (int m = i - 1; m >= p; m--) {
        list->members[m + 1] = list->members[m];
    }
    list->members[p] = moved;
}

// Needs an emptied view. The view sorts by name, so a new row may land before earlier ones; moving
// the member along after each insertion keeps rows and array in the same order. The table itself
// is reordered by this, and a later save writes the members in that order.
void FillMembers(struct DistributionList* list) {
    int perPage = static_cast<int>(SendMessageW(MemberView, LVM_GETCOUNTPERPAGE, 0, 0));
    // A full page brings the scroll bar: the columns give way to it.
    bool full = list->memberCount >= perPage;
    SendMessageW(MemberView, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(full ? 94 : 100, 0));
    SendMessageW(MemberView, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(full ? 74 : 72, 0));
    for (int i = 0; i < list->memberCount; i++) {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = list->members[i].name;
        int p = static_cast<int>(
            SendMessageW(MemberView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (p < 0) {
            continue;
        }
        // The phone is set before the member is moved, since afterwards members[i] is another one.
        LVITEMW phone = {};
        phone.iSubItem = 1;
        phone.pszText = list->members[i].phone;
        SendMessageW(MemberView, LVM_SETITEMTEXTW, p, reinterpret_cast<LPARAM>(&phone));
        if (p < i) {
            MoveMemberToRow(list, i, p);
        }
    }
}

void GreyUnless(HMENU menu, UINT command, bool enabled) {
    EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// The editor works on the list and row selected here; whatever it did is shown after.
void EditAndRefresh(HWND screen, LONG mode, BOOL refillNames) {
    // Set first because InitEditor reads it. The editor is modal, so the refresh below runs after
    // it has closed and shows all that was saved there.
    EditorMode = mode;
    OpenListEditor(GetParent(screen));
    SetFocus(MemberView);
    RefreshLists(refillNames);
    UpdateListMenu(screen);
}

void RemoveShownList(HWND screen) {
    LONG index = ListIndex(SelectedList());
    if (index < 0) {
        return;
    }
    RemoveList(index);
    // RemoveList shifted the later lists into other slots, so the addresses kept in the spin box
    // no longer match their names and have to be filled in again.
    RefreshLists(TRUE);
    UpdateListMenu(screen);
}

void DeleteSelectedMember(HWND screen) {
    struct DistributionList* list = SelectedList();
    LONG member = SelectedMember(list);
    if (member < 0) {
        return;
    }
    DeleteMember(list, member);
    RefreshLists(FALSE);
    UpdateListMenu(screen);
}

void SelectShownList(HWND screen) {
    if (ListTable != NULL) {
        ListTable->selection = ListIndex(SelectedList());
    }
    EndDialog(screen, IDOK);
}

void OnCommand(HWND screen, WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == LBN_SELCHANGE && reinterpret_cast<HWND>(lParam) == ListNameBox) {
        SetRowStates(-1, 0);
        RefreshLists(FALSE);
        UpdateListMenu(screen);
        return;
    }
    switch (wParam) {
    case IDM_LISTS_SAVE:
        SaveLists(screen);
        EndDialog(screen, IDOK);
        break;
    case IDM_LISTS_CLOSE: EndDialog(screen, IDCANCEL); break;
    case IDM_ADD_LIST: EditAndRefresh(screen, EditorAddList, TRUE); break;
    case IDM_EDIT_LIST_NAME: EditAndRefresh(screen, EditorEditListName, TRUE); break;
    case IDM_ADD_MEMBER: EditAndRefresh(screen, EditorAddMember, FALSE); break;
    case IDM_EDIT_MEMBER:
    case IDOK: EditAndRefresh(screen, EditorEditMember, FALSE); break;
    case IDM_REMOVE_LIST: RemoveShownList(screen); break;
    case IDM_DELETE_MEMBER: DeleteSelectedMember(screen); break;
    case IDM_SELECT: SelectShownList(screen); break;
    case IDCANCEL:
        // The handset's Back key leaves the picker as its Back soft key does.
        if (!PickerMode) {
            break;
        }
        [[fallthrough]];
    case IDM_BACK:
        if (ListTable != NULL) {
            ListTable->selection = -1;
        }
        EndDialog(screen, IDCANCEL);
        break;
    default: break;
    }
}

// Up from the first member (or in an empty list) goes back to the spin box; every other
// key is the wrap-around keys'.
void OnMemberKey(HWND screen, const NMHDR* header) {
    WORD key = reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey;
    int selected = SelectedRow();
    // SelectedRow gives -1 when no row is selected, so this test covers both the first row and
    // none.
    if (key == VK_UP && selected <= 0) {
        SetRowStates(-1, 0);
        UpdateListMenu(screen);
        SetFocus(ListNameBox);
        return;
    }
    if (struct DistributionList* list = SelectedList()) {
        WrapListNavigation(MemberView, header, list->memberCount);
    }
}

void OnMemberFocus(HWND screen) {
    if (ListManagerActivated == 1) {
        SetFocus(ListNameBox);
        ListManagerActivated = 0;
        return;
    }
    // Selecting the first row gives the edit and delete commands a target; in an empty list
    // nothing gets selected and they stay grey.
    SetRowStates(0, RowStates);
    UpdateListMenu(screen);
}

void OnNotify(HWND screen, const NMHDR* header) {
    if (header->hwndFrom != MemberView) {
        return;
    }
    if (header->code == LVN_KEYDOWN) {
        OnMemberKey(screen, header);
    } else if (header->code == static_cast<UINT>(NM_SETFOCUS)) {
        OnMemberFocus(screen);
    }
}

INT_PTR InitListManager(HWND screen) {
    PickerMode = ListTable != NULL && ListTable->selection == -2;
    // The request is for this opening alone: should the bar fail, the next Manage List
    // must not find it still there.
    if (PickerMode) {
        ListTable->selection = -1;
    }
    if (!CreateScreenBar(screen, PickerMode ? IDR_PICKER_BAR : IDR_LIST_MANAGER_BAR)) {
        return FALSE;
    }
    SetWindowTextW(screen, TEXT("Select a Contact"));
    CreateListManagerControls(screen);
    RefreshLists(TRUE);
    UpdateListMenu(screen);
    return TRUE;
}

INT_PTR CALLBACK ListManagerProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return InitListManager(screen);
    case WM_ACTIVATE:
        if (wParam == WA_ACTIVE) {
            ListManagerActivated = 1;
        }
        return FALSE;
    case WM_NOTIFY: OnNotify(screen, reinterpret_cast<const NMHDR*>(lParam)); return FALSE;
    case WM_COMMAND: OnCommand(screen, wParam, lParam); return TRUE;
    default: return FALSE;
    }
}

} // namespace

// The result points into ListTable and fits the shown name only until lists are moved there. It is
// null when the box has no selection or the entry carries no address.
struct DistributionList* SelectedList(void) {
    LRESULT index = SendMessageW(ListNameBox, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) {
        return NULL;
    }
    LRESULT data = SendMessageW(ListNameBox, LB_GETITEMDATA, index, 0);
    if (data == 0 || data == LB_ERR) {
        return NULL;
    }
    return reinterpret_cast<struct DistributionList*>(data);
}

LONG SelectedMember(const struct DistributionList* list) {
    int row = SelectedRow();
    if (list == NULL || row < 0 || row >= list->memberCount) {
        return -1;
    }
    // A row that failed to go in would shift the rest: then act on none.
    const struct ListMember* member = &list->members[row];
    WCHAR name[LIST_TEXT_SIZE] = {};
    WCHAR phone[LIST_TEXT_SIZE] = {};
    ReadRowText(row, 0, name);
    ReadRowText(row, 1, phone);
    if (wcscmp(name, member->name) != 0 || wcscmp(phone, member->phone) != 0) {
        return -1;
    }
    return row;
}

// Pass TRUE whenever a name or a list's place in the table changed; FALSE keeps the names and the
// selected one. The rows are rebuilt either way, so no row is selected afterwards.
void RefreshLists(BOOL refillNames) {
    if (ListTable == NULL) {
        return;
    }
    if (refillNames) {
        FillNames();
    }
    SendMessageW(MemberView, LVM_DELETEALLITEMS, 0, 0);
    if (struct DistributionList* list = SelectedList()) {
        FillMembers(list);
    }
}

void UpdateListMenu(HWND screen) {
    HMENU menu = FindBarPopup(screen, IDM_MENU);
    if (menu == NULL) {
        return; // the picker's bar has no Menu
    }
    bool rowSelected = SelectedRow() != -1;
    LRESULT rows = SendMessageW(MemberView, LVM_GETITEMCOUNT, 0, 0);
    LRESULT names = SendMessageW(ListNameBox, LB_GETCOUNT, 0, 0);
    GreyUnless(menu, IDM_EDIT_MEMBER, rowSelected);
    GreyUnless(menu, IDM_DELETE_MEMBER, rowSelected);
    GreyUnless(menu, IDM_ADD_MEMBER, rows < MAX_LIST_MEMBERS);
    GreyUnless(menu, IDM_ADD_LIST, names < MAX_LISTS);
    GreyUnless(menu, IDM_EDIT_LIST_NAME, names > 0);
    GreyUnless(menu, IDM_REMOVE_LIST, names > 0);
}

INT_PTR OpenListManager(HWND owner) {
    return OpenScreen(owner, ListManagerProc, 0);
}
