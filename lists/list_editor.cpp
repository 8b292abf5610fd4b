// The list and member editor: its fields, which of them the mode uses, and Save with
// its refusals.
#include "lists/list_editor.h"

#include <aygshell.h>
#include <commctrl.h>
#include <wcrt.h>

#include "common/screen_frame.h"
#include "common/shell.h"
#include "lists/list_manager.h"
#include "phonebook/contact_picker.h"
#include "phonebook/phone_book.h"
#include "resources/resource_ids.h"

LONG EditorMode;
// CurrentList and EditedMember point into ListTable's own arrays, so Save changes the table in
// place. They are stale once lists or members have been moved.
struct DistributionList* CurrentList;
struct ListMember* EditedMember;
HWND ListNameField;
HWND MemberNameField;
HWND MemberPhoneField;

namespace {

constexpr DWORD LabelStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD FieldExStyle = WS_EX_NODRAG | WS_EX_WINDOWEDGE;
constexpr DWORD FieldStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
// These pin the exact style words, so a header that gives a constant another value stops the
// build.
static_assert(FieldExStyle == 0x40000100);
static_assert(FieldStyle == 0x50010080);

// Each field takes 50 characters; only the first 49 are ever read.
constexpr int FieldLimit = 50;

void CreateLabel(HWND screen, LPCWSTR text, int y, int height) {
    HWND label = CreateWindowExW(WS_EX_NOACTIVATE, WC_STATICW, text, LabelStyle, 2, y, 168, height,
                                 screen, NULL, ProgramInstance, NULL);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(BoldFont), TRUE);
}

HWND CreateField(HWND screen, int y, bool numeric) {
    HWND field = CreateWindowExW(FieldExStyle, WC_EDITW, TEXT(""), FieldStyle, 2, y, 168, 20,
                                 screen, NULL, ProgramInstance, NULL);
    SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(NormalFont), TRUE);
    SendMessageW(field, EM_LIMITTEXT, FieldLimit, 0);
    if (numeric) {
        SetNumericInput(field);
    } else {
        SetTextInput(field);
    }
    return field;
}

// The dialog's tab order follows the order of creation, so the focus runs from list name to member
// name to phone.
void CreateEditorControls(HWND screen) {
    CreateLabel(screen, TEXT("SMS List name:"), 2, 18);
    ListNameField = CreateField(screen, 22, false);
    CreateLabel(screen, TEXT("Member name:"), 44, 20);
    MemberNameField = CreateField(screen, 66, false);
    CreateLabel(screen, TEXT("Member Phone:"), 88, 20);
    MemberPhoneField = CreateField(screen, 110, true);
}

void Disable(HWND field) {
    SetWindowLongW(field, GWL_STYLE, WS_DISABLED);
}

// The member of the list manager's selected row, shown in the member fields.
void TakeSelectedMember() {
    LONG index = SelectedMember(CurrentList);
    if (index < 0) {
        return;
    }
    EditedMember = &CurrentList->members[index];
    SetWindowTextW(MemberNameField, EditedMember->name);
    SetWindowTextW(MemberPhoneField, EditedMember->phone);
}

INT_PTR InitEditor(HWND screen) {
    if (!CreateScreenBar(screen, IDR_EDITOR_BAR)) {
        return FALSE;
    }
    CreateEditorControls(screen);
    OverrideBackKey(screen);
    // Pointers from an earlier opening may address slots that hold other entries by now, so both
    // are cleared before the mode decides what to look up.
    CurrentList = NULL;
    EditedMember = NULL;
    if (EditorMode != EditorAddList) {
        // The manager's screen is still alive beneath this one, so its spin box still tells which
        // list is selected.
        CurrentList = SelectedList();
        if (CurrentList != NULL) {
            SetWindowTextW(ListNameField, CurrentList->name);
        }
    }
    if (EditorMode == EditorEditMember && CurrentList != NULL) {
        TakeSelectedMember();
    }
    if (EditorMode == EditorAddMember || EditorMode == EditorEditMember) {
        Disable(ListNameField);
    } else if (EditorMode == EditorEditListName) {
        Disable(MemberNameField);
        Disable(MemberPhoneField);
    }
    return TRUE;
}

// The focus goes to `field` when the person can type there, else to the first field
// that takes keys: a disabled field would swallow them.
void FocusField(HWND field) {
    if (field != NULL && IsWindowEnabled(field)) {
        SetFocus(field);
        return;
    }
    const HWND fields[] = {ListNameField, MemberNameField, MemberPhoneField};
    for (HWND candidate : fields) {
        if (IsWindowEnabled(candidate)) {
            SetFocus(candidate);
            return;
        }
    }
}

// A refused Save: the message, and the focus on the field to mend. Always false, the
// answer of the Save it ends.
bool Refuse(HWND screen, LPCWSTR message, HWND field) {
    ReportError(screen, message);
    if (field != NULL) {
        FocusField(field);
    }
    return false;
}

struct EditorTexts {
    WCHAR listName[LIST_TEXT_SIZE];
    WCHAR memberName[LIST_TEXT_SIZE];
    WCHAR memberPhone[LIST_TEXT_SIZE];
};

// The separator between a member's name and phone in the file may be in no text, not
// even in a field that the mode leaves alone.
bool SeparatorsRefused(HWND screen, const struct EditorTexts* texts) {
    // StoreListText replaces bars and newlines but lets a semicolon through, so it has to be
    // refused here. A member "A;B" with phone 12 would be written as "|A;B;12"; LoadLists would
    // read A with phone B, then 12 as a name without a phone, and reject the file.
    if (wcschr(texts->memberName, u';') != NULL) {
        Refuse(screen, TEXT("The member name cannot contain \";\""), MemberNameField);
    } else if (wcschr(texts->memberPhone, u';') != NULL) {
        Refuse(screen, TEXT("The member phone number cannot contain \";\""), MemberPhoneField);
    } else if (wcschr(texts->listName, u';') != NULL) {
        Refuse(screen, TEXT("The distribution list name cannot contain \";\""), ListNameField);
    } else {
        return false;
    }
    return true;
}

void ClearMemberFields() {
    SetWindowTextW(MemberNameField, TEXT(""));
    SetWindowTextW(MemberPhoneField, TEXT(""));
}

void StoreMember(struct ListMember* member, const struct EditorTexts* texts) {
    // StoreListText cuts each text to the size of its field and replaces the bar and the newline,
    // which would break up the line in the file.
    StoreListText(member->phone, texts->memberPhone);
    StoreListText(member->name, texts->memberName);
}

// Each step of Save answers false when it refused the texts.
bool SaveMember(HWND screen, const struct EditorTexts* texts) {
    if (texts->memberName[0] == 0) {
        return Refuse(screen, TEXT("The distribution list member name cannot be empty"),
                      MemberNameField);
    }
    if (texts->memberPhone[0] == 0) {
        return Refuse(screen, TEXT("The distribution list member phone cannot be empty"),
                      MemberPhoneField);
    }
    if (EditorMode == EditorEditMember) {
        if (EditedMember != NULL) {
            StoreMember(EditedMember, texts);
        }
        return true;
    }
    if (CurrentList == NULL) {
        return true;
    }
    if (CurrentList->memberCount >= MAX_LIST_MEMBERS) {
        return Refuse(screen, TEXT("You had reached max members"), NULL);
    }
    StoreMember(&CurrentList->members[CurrentList->memberCount], texts);
    CurrentList->memberCount++;
    ClearMemberFields();
    return true;
}

// A new list, with its first member when both member fields hold one; the editor then
// goes on adding members to it.
bool AddList(HWND screen, const struct EditorTexts* texts) {
    if (ListTable == NULL) {
        return true;
    }
    if (ListTable->count >= MAX_LISTS) {
        return Refuse(screen, TEXT("You had reached max distribution list"), NULL);
    }
    struct DistributionList* list = &ListTable->lists[ListTable->count];
    StoreListText(list->name, texts->listName);
    list->memberCount = 0;
    if (texts->memberPhone[0] != 0 && texts->memberName[0] != 0) {
        StoreMember(&list->members[0], texts);
        list->memberCount = 1;
    }
    ListTable->count++;
    ClearMemberFields();
    CurrentList = list;
    EditorMode = EditorAddMember;
    Disable(ListNameField);
    return true;
}

bool SaveList(HWND screen, const struct EditorTexts* texts) {
    // A name of spaces alone would be a blank line in the file, which holds no list.
    if (IsBlankListText(texts->listName)) {
        return Refuse(screen, TEXT("The distribution list name cannot be empty"), ListNameField);
    }
    if (EditorMode == EditorEditListName) {
        if (CurrentList != NULL) {
            StoreListText(CurrentList->name, texts->listName);
        }
        return true;
    }
    return AddList(screen, texts);
}

void Save(HWND screen) {
    struct EditorTexts texts;
    GetWindowTextW(MemberNameField, texts.memberName, LIST_TEXT_SIZE);
    GetWindowTextW(MemberPhoneField, texts.memberPhone, LIST_TEXT_SIZE);
    GetWindowTextW(ListNameField, texts.listName, LIST_TEXT_SIZE);
    if (SeparatorsRefused(screen, &texts)) {
        return;
    }
    bool accepted = true;
    switch (EditorMode) {
    case EditorAddMember:
    case EditorEditMember: accepted = SaveMember(screen, &texts); break;
    case EditorAddList:
    case EditorEditListName: accepted = SaveList(screen, &texts); break;
    default: break;
    }
    // The next keys go where the person can type: after adding a list its name field
    // is disabled, and after a member the next one's name comes first.
    if (accepted) {
        FocusField(NULL);
    }
}

// The picker's choice, copied under the phone book's lock; false without a choice.
bool PickedContact(WCHAR (&name)[PHONE_BOOK_TEXT_SIZE], WCHAR (&number)[PHONE_BOOK_TEXT_SIZE]) {
    LockPhoneBook();
    // The buffers are written only if the index lies within the entries; on false they stay
    // uninitialised in GetContact, which then must not use them.
    bool picked =
        PhoneBook != NULL && PhoneBook->picked >= 0 && PhoneBook->picked < PhoneBook->count;
    if (picked) {
        wcscpy(name, PhoneBook->entries[PhoneBook->picked].name);
        wcscpy(number, PhoneBook->entries[PhoneBook->picked].number);
    }
    UnlockPhoneBook();
    return picked;
}

// Fills the member fields, also where the mode disabled them; Save decides what counts.
void GetContact(HWND screen) {
    if (CheckPhoneBookBusy(screen) != 0) {
        return;
    }
    WCHAR name[PHONE_BOOK_TEXT_SIZE];
    WCHAR number[PHONE_BOOK_TEXT_SIZE];
    if (OpenContactPicker(screen) == IDOK && PickedContact(name, number)) {
        // The limit set with EM_LIMITTEXT holds for typing, not for text set by the program, so a
        // longer name or number is cut only when Save reads it.
        SetWindowTextW(MemberNameField, name);
        SetWindowTextW(MemberPhoneField, number);
    }
}

void OnCommand(HWND screen, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case IDM_EDITOR_SAVE: Save(screen); break;
    case IDM_GET_CONTACT: GetContact(screen); break;
    case IDM_EDITOR_CLOSE: EndDialog(screen, IDCANCEL); break;
    default: break;
    }
}

INT_PTR CALLBACK EditorProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return InitEditor(screen);
    case WM_COMMAND: OnCommand(screen, wParam); return TRUE;
    // The Back key arrives here as a hotkey and is passed on to the focused field, where it erases
    // a character instead of leaving the screen.
    case WM_HOTKEY: SHSendBackToFocusWindow(message, wParam, lParam); return TRUE;
    default: return FALSE;
    }
}

} // namespace

INT_PTR OpenListEditor(HWND owner) {
    return OpenScreen(owner, EditorProc, 0);
}
