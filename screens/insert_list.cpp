// Insert List: the phones of a list chosen in the list manager's picker join the To field.
#include "lists/list_manager.h"
#include "phonebook/phone_book.h"
#include "screens/compose_fields.h"
#include "screens/recipients_field.h"

void InsertList(HWND screen) {
    if (CheckPhoneBookBusy(screen) != 0 || ListTable == NULL) {
        return;
    }
    ListTable->selection = -2;
    INT_PTR result = OpenListManager(screen);
    LONG chosen = ListTable->selection;
    if (result != IDOK || chosen < 0 || chosen >= ListTable->count) {
        return;
    }
    HWND to = GetDlgItem(screen, IDC_TO);
    const struct DistributionList* list = &ListTable->lists[chosen];
    // A phone too long for what is left of the field stays out, as for Insert Contact.
    for (LONG m = 0; m < list->memberCount; m++) {
        AppendRecipient(to, list->members[m].phone);
    }
    PutCaretAtEnd(to);
    SetFocus(to);
}
