// The SIM part of the phone book: read once by the loader, then kept in step with the
// card by the SIM Manager's notifications.
#include <wcrt.h>

#include "phonebook/contacts_session.h"
#include "phonebook/phone_book_access.h"

namespace {

// The reader's boxes are plain ones with the warning icon and no owner.
void ShowSimFailure(LPCWSTR text) {
    MessageBoxW(nullptr, text, TEXT("Error"), MB_OK | MB_ICONWARNING);
}

void TakeSimEntry(struct PhoneBookEntry* entry, const SIMPHONEBOOKENTRY& read, DWORD location) {
    StorePhoneBookText(entry->name, read.lpszText);
    StorePhoneBookNumber(entry->number, read.lpszAddress);
    entry->source = PHONE_BOOK_SIM;
    entry->simIndex = static_cast<LONG>(location);
}

// A read that finds the entry fills its texts; the rest of the record is left as it is,
// as most locations of a large card are empty.
HRESULT ReadEntry(HSIM sim, DWORD location, SIMPHONEBOOKENTRY* entry) {
    entry->cbSize = sizeof(SIMPHONEBOOKENTRY);
    entry->dwParams = 0;
    return SimReadPhonebookEntry(sim, SIM_PBSTORAGE_SIM, location, entry);
}

// The first of the first `n` entries at SIM location `location`, or -1.
int FindSimIndex(const struct PhoneBook* book, LONG n, LONG location) {
    for (LONG k = 0; k < n; ++k) {
        if (book->entries[k].simIndex == location) {
            return k;
        }
    }
    return -1;
}

constexpr size_t kProgressSize = 96;

// Takes an entry the reader has read into the table and, for a progress window, says how
// far reading has come in `progress` (with none the text would be shown nowhere); true
// when the table is full. The caller holds the lock.
bool TakeReadEntry(struct PhoneBook* book, const SIMPHONEBOOKENTRY& read, DWORD location,
                   DWORD used, DWORD total, HWND window, WCHAR (&progress)[kProgressSize]) {
    TakeSimEntry(&book->entries[book->count], read, location);
    SimLocationsRead = location;
    if (window != nullptr) {
        swprintf(progress, kProgressSize,
                 TEXT("\r\nPlease wait\r\n\r\nProcessing SIM contacts... %d/%d"),
                 static_cast<int>(book->count + 1), static_cast<int>(used));
    }
    ++book->count;
    if (book->count < MAX_PHONE_BOOK_ENTRIES) {
        return false;
    }
    // The card's other entries stay out; its changes are followed from here on.
    SimLocationsRead = total;
    return true;
}

HRESULT ReadFailed(HRESULT result) {
    WCHAR text[64];
    swprintf(text, 64, TEXT("Failed to read the SIM card - %d"), static_cast<int>(result));
    ShowSimFailure(text);
    // Shutdown may have closed the handle already.
    HSIM sim = TakeSimNotifications();
    if (sim != nullptr) {
        SimDeinitialize(sim);
    }
    return result;
}

// A store the card placed itself: a location it holds that the table does not know.
// When changes came faster than they were handled, the first such location may hold an
// entry whose own notification is still to come, and the placed entry, further up, would
// then be taken by nobody; so reading goes on, taking each entry the table lacks, until
// the table holds as many of the card's entries as the card does. Answers whether the
// table changed, as the two below do.
bool AddPlacedEntry(HSIM sim, struct PhoneBook* book, LONG n) {
    DWORD used = 0;
    DWORD total = 0;
    if (n >= MAX_PHONE_BOOK_ENTRIES ||
        SimGetPhonebookStatus(sim, SIM_PBSTORAGE_SIM, &used, &total) < 0) {
        return false;
    }
    // Locations the reader has not come to yet are its to take.
    if (total > SimLocationsRead) {
        total = SimLocationsRead;
    }
    DWORD held = 0;
    for (LONG k = 0; k < n; ++k) {
        held += book->entries[k].source == PHONE_BOOK_SIM ? 1 : 0;
    }
    bool taken = false;
    for (DWORD location = 1; location <= total && n < MAX_PHONE_BOOK_ENTRIES; ++location) {
        if (taken && held >= used) {
            break;
        }
        if (FindSimIndex(book, n, static_cast<LONG>(location)) >= 0) {
            continue;
        }
        SIMPHONEBOOKENTRY read;
        HRESULT result = ReadEntry(sim, location, &read);
        if (result == SIM_E_NOTFOUND) {
            continue;
        }
        if (result < 0) {
            return taken;
        }
        TakeSimEntry(&book->entries[n], read, location);
        book->count = ++n;
        ++held;
        taken = true;
    }
    return taken;
}

// A store at a known location: the entry there gets the new texts in its place, and one
// at a location the table does not hold yet (the card's or another program's choice) is
// appended like a store the card placed itself.
bool StoreEntry(HSIM sim, struct PhoneBook* book, LONG n, LONG location) {
    int k = FindSimIndex(book, n, location);
    if (k < 0 && n >= MAX_PHONE_BOOK_ENTRIES) {
        return false;
    }
    SIMPHONEBOOKENTRY read;
    if (ReadEntry(sim, static_cast<DWORD>(location), &read) < 0) {
        return false;
    }
    if (k < 0) {
        k = n;
        book->count = n + 1;
    }
    TakeSimEntry(&book->entries[k], read, static_cast<DWORD>(location));
    return true;
}

// The later entries move down; a choice of the picker that its caller has yet to read
// moves with its entry, or is gone with it.
bool RemoveEntry(struct PhoneBook* book, LONG n, LONG location) {
    int k = FindSimIndex(book, n, location);
    if (k < 0) {
        return false;
    }
    ClearPhoneBookEntry(&book->entries[k]);
    for (LONG i = k + 1; i < n; ++i) {
        book->entries[i - 1] = book->entries[i];
    }
    ClearPhoneBookEntry(&book->entries[n - 1]);
    book->count = n - 1;
    if (book->picked == k) {
        book->picked = -1;
    } else if (book->picked > k) {
        --book->picked;
    }
    return true;
}

} // namespace

HRESULT ContactsSession::ReadSimPhoneBook(HWND progress, struct PhoneBook* book) {
    HSIM sim = nullptr;
    HRESULT result = SimInitialize(SIM_INIT_SIMCARD_NOTIFICATIONS, OnSimNotification,
                                   reinterpret_cast<DWORD_PTR>(book), &sim);
    if (result < 0) {
        ShowSimFailure(TEXT("Failed to read the SIM card"));
        return result;
    }
    if (!KeepSimNotifications(sim)) {
        SimDeinitialize(sim);
        return result;
    }
    DWORD used = 0;
    DWORD total = 0;
    result = SimGetPhonebookStatus(sim, SIM_PBSTORAGE_SIM, &used, &total);
    if (result < 0) {
        return ReadFailed(result);
    }
    if (used == 0 || total == 0) {
        if (LockOpenPhoneBook()) {
            SimLocationsRead = total;
            UnlockPhoneBook();
        }
        return result;
    }
    // The lock spans each read and its take, so that a change of a location is either
    // read here or handled by its notification on the entry taken. A run of empty
    // locations is read under one hold of it, let go now and then for the other threads.
    constexpr DWORD kEmptyReadsPerHold = 256;
    bool held = false;
    DWORD emptyReads = 0;
    for (DWORD location = 1; location <= total; ++location) {
        if (!held && !LockOpenPhoneBook()) {
            return result;
        }
        held = true;
        SIMPHONEBOOKENTRY read;
        result = ReadEntry(sim, location, &read);
        if (result == SIM_E_NOTFOUND) {
            SimLocationsRead = location;
            if (++emptyReads % kEmptyReadsPerHold == 0) {
                UnlockPhoneBook();
                held = false;
            }
            continue;
        }
        if (result < 0) {
            UnlockPhoneBook();
            return ReadFailed(result);
        }
        WCHAR text[kProgressSize];
        const bool full = TakeReadEntry(book, read, location, used, total, progress, text);
        UnlockPhoneBook();
        held = false;
        // Outside the lock: the window belongs to another thread.
        if (progress != nullptr) {
            SetWindowTextW(progress, text);
        }
        if (full) {
            return result;
        }
    }
    if (held) {
        UnlockPhoneBook();
    }
    return result;
}

void OnSimNotification(DWORD code, const void* data, DWORD, DWORD_PTR registered) {
    auto* book = reinterpret_cast<struct PhoneBook*>(registered);
    if (book == nullptr || (code != SIM_NOTIFY_PBE_STORED && code != SIM_NOTIFY_PBE_DELETED)) {
        return;
    }
    if (!LockOpenPhoneBook()) {
        return;
    }
    LONG n = book->count;
    HSIM sim = nullptr;
    if (SimInitialize(SIM_INIT_NONE, nullptr, 0, &sim) >= 0) {
        const auto* change = static_cast<const SIMPBECHANGE*>(data);
        LONG location = static_cast<LONG>(change->dwEntry);
        bool changed = false;
        if (code == SIM_NOTIFY_PBE_DELETED) {
            changed = RemoveEntry(book, n, location);
        } else if (location == -1) {
            changed = AddPlacedEntry(sim, book, n);
        } else if (static_cast<DWORD>(location) <= SimLocationsRead) {
            changed = StoreEntry(sim, book, n, location);
        }
        SimDeinitialize(sim);
        if (changed) {
            PhoneBookChanged();
        }
    }
    UnlockPhoneBook();
}
