// The compose screen's To field as a list of numbers each followed by ";", which Insert
// Contact and Insert List add to.
#pragma once

#include <windows.h>

// Appends `number` and ";" to the text of the To field `to` when the result fits the
// field's 2,500 characters whole; a number that would not fit is not appended, not even
// in part, and the text stays as it was. Answers whether it was appended.
bool AppendRecipient(HWND to, LPCWSTR number);

// Puts the caret of the To field at the end of its text.
void PutCaretAtEnd(HWND to);
