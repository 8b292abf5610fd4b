// The phone book: a cache of up to 512 contacts gathered at start from the SIM card and
// the phone's contacts by a loader thread, kept in step with later SIM changes, and
// picked from by the compose screen and the member editor.
#pragma once

#include <windows.h>

#include "common/shell.h"

#define MAX_PHONE_BOOK_ENTRIES 512
// Every text field holds at most 49 characters and its terminator.
#define PHONE_BOOK_TEXT_SIZE 50

// Where an entry came from.
#define PHONE_BOOK_SIM 0
#define PHONE_BOOK_PHONE 1
#define PHONE_BOOK_CLEARED (-1)

struct PhoneBookEntry {
    WCHAR name[PHONE_BOOK_TEXT_SIZE];
    WCHAR number[PHONE_BOOK_TEXT_SIZE];
    LONG source;   // PHONE_BOOK_SIM, PHONE_BOOK_PHONE or PHONE_BOOK_CLEARED
    LONG simIndex; // the entry's SIM location (1-based); -1 for the others
};

// One zero-filled heap block reached through the program-wide `PhoneBook` pointer,
// allocated by the loader thread and freed by the main window at shutdown.
struct PhoneBook {
    LONG count; // entries 0..count-1 are in use, without gaps
    struct PhoneBookEntry entries[MAX_PHONE_BOOK_ENTRIES];
    // The contact picker's choice, -1 when it was left without one; a SIM deletion moves
    // it with its entry, or sets it to -1 with the entry gone.
    LONG picked;
};

static_assert(sizeof(struct PhoneBookEntry) == 208);
static_assert(sizeof(struct PhoneBook) == 106504);

// 1 while the loader thread fills the table; it stays 1 when the table could not be
// allocated. Written by the loader and read by CheckPhoneBookBusy, both under the lock.
extern LONG PhoneBookBusy;

// The one lock of the table, taken by the loader, the SIM notification handler and
// every user of the table on the UI thread (the picker's re-sort, the readers of the
// picked entry). It may be taken again by its holder. Nothing that waits for another
// thread (a box, a message to another thread's window) may happen while it is held.
void LockPhoneBook();
void UnlockPhoneBook();

// The window that shows the table, the contact picker while it is open, or null; set
// under the lock. Every later change of the table's entries posts it
// WM_PHONE_BOOK_CHANGED, so that it shows the table as it is now.
extern HWND PhoneBookWatcher;
#define WM_PHONE_BOOK_CHANGED (WM_APP + 0x124)
// How many changes the SIM card's notifications have made to the entries, raised under
// the lock with each, so that a watcher knows whether what it shows is still the table.
extern LONG PhoneBookChanges;
// For whoever has changed the entries, under the lock: counts the change and tells the
// watcher (a posted message, which waits for no other thread).
void PhoneBookChanged();

// 0 when the phone book may be used. While it loads: "Initializing phone book. Please
// try again later." owned by `window`, then whether it still loads once the box is closed.
LONG CheckPhoneBookBusy(HWND window);

// The loader thread: started once by the main window as the last step of its creation,
// with the main window as parameter (not used). Ends with 0.
DWORD WINAPI LoadPhoneBook(LPVOID mainWindow);

// For the main window's shutdown: ends the SIM notifications, keeps the loader (which may
// still read, or wait on one of its boxes) from touching the table again, and frees it.
// Never waits for the loader itself.
void ClosePhoneBook();

// Takes a text into a PHONE_BOOK_TEXT_SIZE field: its first 49 characters (without half
// of a surrogate pair), terminated. A null text is taken as empty.
void StorePhoneBookText(LPWSTR field, LPCWSTR text);

// A number text holds one number only: what comes before its first ";" (on a handset
// a wait in a dial string, followed by tones to send, never a second recipient).
// Answers the length of that number; a null text has none.
int OneNumberLength(LPCWSTR number);
// Takes a number text into a PHONE_BOOK_TEXT_SIZE field as StorePhoneBookText does,
// keeping only the one number it holds.
void StorePhoneBookNumber(LPWSTR field, LPCWSTR number);

// Clears an entry: empty texts, source and SIM location -1.
void ClearPhoneBookEntry(struct PhoneBookEntry* entry);
