// The phone book's lock, its busy flag and guard, and its end at shutdown.
#include "phonebook/phone_book.h"

#include <wcrt.h>

#include "phonebook/phone_book_access.h"

LONG PhoneBookBusy;
HWND PhoneBookWatcher;
LONG PhoneBookChanges;
DWORD SimLocationsRead;

namespace {

// Set once by shutdown; from then on nobody but shutdown touches the table.
bool PhoneBookClosed;
HSIM SimNotifications;

// The table's users on three threads may come before the main window has done anything,
// so the lock is made on first use and lives as long as the process.
CRITICAL_SECTION* PhoneBookLock() {
    static CRITICAL_SECTION* lock = [] {
        static CRITICAL_SECTION section;
        InitializeCriticalSection(&section);
        return &section;
    }();
    return lock;
}

} // namespace

void LockPhoneBook() {
    EnterCriticalSection(PhoneBookLock());
}

void UnlockPhoneBook() {
    LeaveCriticalSection(PhoneBookLock());
}

bool LockOpenPhoneBook() {
    LockPhoneBook();
    if (PhoneBookClosed) {
        UnlockPhoneBook();
        return false;
    }
    return true;
}

bool PhoneBookClosing() {
    LockPhoneBook();
    bool closing = PhoneBookClosed;
    UnlockPhoneBook();
    return closing;
}

bool KeepSimNotifications(HSIM sim) {
    if (!LockOpenPhoneBook()) {
        return false;
    }
    SimNotifications = sim;
    UnlockPhoneBook();
    return true;
}

HSIM TakeSimNotifications() {
    LockPhoneBook();
    HSIM sim = SimNotifications;
    SimNotifications = nullptr;
    UnlockPhoneBook();
    return sim;
}

void PhoneBookChanged() {
    ++PhoneBookChanges;
    if (PhoneBookWatcher != nullptr) {
        PostMessageW(PhoneBookWatcher, WM_PHONE_BOOK_CHANGED, 0, 0);
    }
}

LONG CheckPhoneBookBusy(HWND window) {
    LockPhoneBook();
    LONG busy = PhoneBookBusy;
    UnlockPhoneBook();
    if (busy == 0) {
        return 0;
    }
    ReportError(window, TEXT("Initializing phone book. Please try again later."));
    // Loading may have ended while the box was open.
    LockPhoneBook();
    busy = PhoneBookBusy;
    UnlockPhoneBook();
    return busy;
}

void ClosePhoneBook() {
    LockPhoneBook();
    PhoneBookClosed = true;
    UnlockPhoneBook();
    // Outside the lock: a notification under way may be waiting for it, and closing the
    // handle waits for that notification to end.
    HSIM sim = TakeSimNotifications();
    if (sim != nullptr) {
        SimDeinitialize(sim);
    }
    LockPhoneBook();
    if (PhoneBook != nullptr) {
        LocalFree(PhoneBook);
        PhoneBook = nullptr;
    }
    UnlockPhoneBook();
}

void StorePhoneBookText(LPWSTR field, LPCWSTR text) {
    // Most texts fit: copied in one pass.
    size_t length = 0;
    while (text != nullptr && length < PHONE_BOOK_TEXT_SIZE - 1 && text[length] != 0) {
        field[length] = text[length];
        ++length;
    }
    if (length == PHONE_BOOK_TEXT_SIZE - 1 && text[length] != 0) {
        // A cut keeps whole characters: never half a surrogate pair or an accent without
        // its letter.
        length = CharacterCut(text, PHONE_BOOK_TEXT_SIZE - 1);
    }
    field[length] = 0;
}

int OneNumberLength(LPCWSTR number) {
    int length = 0;
    while (number != nullptr && number[length] != 0 && number[length] != ';') {
        ++length;
    }
    return length;
}

void StorePhoneBookNumber(LPWSTR field, LPCWSTR number) {
    StorePhoneBookText(field, number);
    // Both keep a start of the text, so the cut at 49 and the cut at ";" go either way.
    field[OneNumberLength(field)] = 0;
}

void ClearPhoneBookEntry(struct PhoneBookEntry* entry) {
    entry->name[0] = 0;
    entry->number[0] = 0;
    entry->source = PHONE_BOOK_CLEARED;
    entry->simIndex = -1;
}
