#include <wcrt.h>

// Before shell.h: the table header measures `MessageTable` by that name, which the
// program-wide pointer of shell.h would otherwise hide.
#include "store/message_table.h"

#include "common/shell.h"
#include "lists/list_table.h"
#include "phonebook/phone_book.h"

namespace {

constexpr size_t kAboutSize = 1024;

constexpr int Kilobytes(size_t bytes) {
    return static_cast<int>(bytes / 1024);
}

// Appends a table's line: its size when the table exists, else 0 without decimals.
void AppendTableSize(LPWSTR text, LPCWSTR label, bool present, int kilobytes) {
    size_t length = wcslen(text);
    if (present) {
        swprintf(text + length, kAboutSize - length, TEXT("%s%.2f KB\n"), label,
                 static_cast<double>(kilobytes));
    } else {
        swprintf(text + length, kAboutSize - length, TEXT("%s0 KB\n"), label);
    }
}

} // namespace

LRESULT ShowAbout(HWND window, WORD, LPARAM, WORD) {
    WCHAR text[kAboutSize] = {};
    wcscpy(text, TEXT("Vantorel, by its team\n"
                      "Version 1.02\n"
                      "(C) Vantorel team\n"
                      "\n"
                      "Total Memory Usage:\n"));
    AppendTableSize(text, TEXT("SMS  :  "), MessageTable != nullptr,
                    Kilobytes(sizeof(struct MessageTable)));
    AppendTableSize(text, TEXT("Mail List : "), ListTable != nullptr,
                    Kilobytes(sizeof(struct ListTable)));
    AppendTableSize(text, TEXT("Contacts : "), PhoneBook != nullptr, Kilobytes(sizeof(struct PhoneBook)));
    MessageBoxW(window, text, TEXT("About Vantorel"), MB_OK | MB_ICONINFORMATION);
    return 0;
}
