// The contact picker: the whole phone book sorted by name, one contact chosen.
#pragma once

#include <windows.h>

// Opens "Select a Contact" modally over `owner`. It re-sorts the `PhoneBook` into the
// order of its list, so that row r shows entry r, and leaves the chosen row in `picked`
// (-1 for none). Answers IDOK after Select, IDCANCEL after Back, 0 when its soft-key bar
// could not be made, -1 when it could not open.
INT_PTR OpenContactPicker(HWND owner);
