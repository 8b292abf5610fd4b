// The compose screen's controls, shared by its building and its commands.
#pragma once

#include <windows.h>

constexpr int IDC_TO_LABEL = 1101;
constexpr int IDC_TO = 1102;
constexpr int IDC_TO_UPDOWN = 1103;
constexpr int IDC_TEXT = 1104;
constexpr int IDC_COUNTER = 1105;

// The most characters each field holds.
constexpr int ToLimit = 2500;
constexpr int TextLimit = 480;

// Send: the message goes out through a session on Drafts, or the screen stays when the
// To field is empty.
void SendComposed(HWND screen);

// Insert Contact: after the phone book's busy check, the number chosen in the contact
// picker and ";" are appended to the To field.
void InsertContact(HWND screen);

// Insert List: after the phone book's busy check, the phones of the list chosen in the
// list manager's picker mode are appended to the To field, each followed by ";".
void InsertList(HWND screen);

// Cancel Compose: closes at once when both fields are empty, else after the user agrees.
void CancelCompose(HWND screen);
