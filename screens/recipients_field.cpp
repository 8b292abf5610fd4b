/*
 * Adds a number by rebuilding the To field's whole text, and moves its caret separately.
 */
#include "screens/recipients_field.h"

#include <commctrl.h>
#include <wcrt.h>

#include "screens/compose_fields.h"

bool AppendRecipient(HWND to, LPCWSTR number) {
    WCHAR text[ToLimit + 1];
    int length = GetWindowTextW(to, text, ToLimit + 1);
    // The 1 counts the ";": after 2,490 characters a number of 9 still fits, one of 10 does not.
    if (length + static_cast<int>(wcslen(number)) + 1 > ToLimit) {
        return false;
    }
    WCHAR joined[ToLimit + 1];
    if (length == 0) {
        swprintf(joined, ToLimit + 1, TEXT("%s;"), number);
    } else {
        swprintf(joined, ToLimit + 1, TEXT("%s%s;"), text, number);
    }
    SetWindowTextW(to, joined);
    return true;
}

void PutCaretAtEnd(HWND to) {
    int length = GetWindowTextLengthW(to);
    SendMessageW(to, EM_SETSEL, length, length);
}
