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
    LPCWSTR phones[MAX_LIST_MEMBERS];
    int count = 0;
    for (LONG m = 0; m < list->memberCount && m < MAX_LIST_MEMBERS; m++) {
        phones[count++] = list->members[m].phone;
    }
    // The list goes in whole or not at all.
    if (!AppendRecipients(to, phones, count)) {
        ShowRecipientsDoNotFit(screen);
    }
    PutCaretAtEnd(to);
    SetFocus(to);
}
