// The loader thread: fills the phone book from the SIM card, then from the phone's
// contacts, while the user already works with the messages.
#include "phonebook/contacts_session.h"
#include "phonebook/phone_book_access.h"

namespace {

void SetBusy(LONG busy) {
    LockPhoneBook();
    PhoneBookBusy = busy;
    UnlockPhoneBook();
}

// A new, empty table in place of any earlier one; null when it cannot be had or when
// shutdown has begun.
struct PhoneBook* AllocatePhoneBook() {
    if (!LockOpenPhoneBook()) {
        return nullptr;
    }
    if (PhoneBook != nullptr) {
        LocalFree(PhoneBook);
    }
    PhoneBook = static_cast<struct PhoneBook*>(LocalAlloc(LPTR, sizeof(struct PhoneBook)));
    struct PhoneBook* book = PhoneBook;
    UnlockPhoneBook();
    return book;
}

} // namespace

DWORD WINAPI LoadPhoneBook(LPVOID) {
    SetBusy(1);
    struct PhoneBook* book = AllocatePhoneBook();
    if (book == nullptr && PhoneBookClosing()) {
        return 0;
    }
    if (book == nullptr) {
        // The flag stays set: the phone book is never usable in this run.
        ReportError(nullptr, TEXT("Failed to initialize phone book. Out of memory"));
        return 0;
    }
    ContactsSession session;
    session.ReadSimPhoneBook(nullptr, book);
    // A program that has shut down meanwhile has no use for the contacts or the boxes.
    if (PhoneBookClosing()) {
        return 0;
    }
    if (session.Open() < 0) {
        ReportError(nullptr, TEXT("Failed to read the phone contacts."));
    } else {
        session.ReadContacts(book);
    }
    if (PhoneBookClosing()) {
        return 0;
    }
    SetBusy(0);
    // The table is usable while this box waits for the user; the session ends after it.
    ReportError(nullptr, TEXT("Successfully read SIM and Phone contacts"));
    return 0;
}
