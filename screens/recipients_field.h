// The compose screen's To field as a list of numbers each followed by ";", which Insert
// Contact and Insert List add to.
#pragma once

#include <windows.h>

// Appends the `count` numbers to the text of the To field `to`, each followed by ";",
// and first a ";" when the text is not empty and does not end in one, so that the new
// numbers never join the last one. All of them go in when the result fits the field's
// 2,500 characters, else none and the text stays as it was. Answers whether they went in.
bool AppendRecipients(HWND to, const LPCWSTR* numbers, int count);

// The box for numbers that did not fit, owned by the compose screen `screen`.
void ShowRecipientsDoNotFit(HWND screen);

// Puts the caret of the To field at the end of its text.
void PutCaretAtEnd(HWND to);
