// Insert Contact: a number chosen in the contact picker joins the To field.
#include <commctrl.h>
#include <wcrt.h>

#include "phonebook/contact_picker.h"
#include "phonebook/phone_book.h"
#include "screens/compose_fields.h"
#include "screens/recipients_field.h"

namespace {

// The number of the picker's choice, copied under the lock; false without a choice.
bool PickedNumber(WCHAR (&number)[PHONE_BOOK_TEXT_SIZE]) {
    LockPhoneBook();
    bool picked =
        PhoneBook != nullptr && PhoneBook->picked >= 0 && PhoneBook->picked < PhoneBook->count;
    if (picked) {
        wcscpy(number, PhoneBook->entries[PhoneBook->picked].number);
    }
    UnlockPhoneBook();
    return picked;
}

} // namespace

void InsertContact(HWND screen) {
    HWND to = GetDlgItem(screen, IDC_TO);
    SetFocus(to);
    if (CheckPhoneBookBusy(screen) != 0) {
        return;
    }
    WCHAR number[PHONE_BOOK_TEXT_SIZE];
    if (OpenContactPicker(screen) == IDOK && PickedNumber(number)) {
        LPCWSTR numbers[] = {number};
        if (!AppendRecipients(to, numbers, 1)) {
            ShowRecipientsDoNotFit(screen);
        }
        PutCaretAtEnd(to);
    } else {
        SendMessageW(to, EM_SETSEL, 0, 0);
    }
}
