/*
 * Appending measures the whole result before it changes anything, so a group of numbers goes in
 * complete or leaves the field untouched.
 */
#include "screens/recipients_field.h"

#include <commctrl.h>
#include <wcrt.h>

#include "screens/compose_fields.h"

bool AppendRecipients(HWND to, const LPCWSTR* numbers, int count) {
    WCHAR text[ToLimit + 1];
    int length = GetWindowTextW(to, text, ToLimit + 1);
    if (count == 0) {
        return true;
    }
    // With "123" in the field and "45" to add, needed is 1 + 3 = 4 and the text becomes "123;45;",
    // 7 characters long.
    int needed = length > 0 && text[length - 1] != ';' ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        needed += static_cast<int>(wcslen(numbers[i])) + 1;
    }
    // EM_LIMITTEXT does not hold back SetWindowTextW, so the limit is checked here.
    if (length + needed > ToLimit) {
        return false;
    }
    if (length > 0 && text[length - 1] != ';') {
        text[length++] = ';';
    }
    for (int i = 0; i < count; ++i) {
        length += swprintf(text + length, ToLimit + 1 - length, TEXT("%s;"), numbers[i]);
    }
    SetWindowTextW(to, text);
    return true;
}

void ShowRecipientsDoNotFit(HWND screen) {
    MessageBoxW(screen,
                TEXT("The recipients do not fit in the To field (2500 characters at most)."),
                TEXT("Compose SMS"), MB_OK | MB_ICONINFORMATION);
}

void PutCaretAtEnd(HWND to) {
    int length = GetWindowTextLengthW(to);
    SendMessageW(to, EM_SETSEL, length, length);
}
