// The loader thread's session on the phone's contact database, which also carries the
// SIM reader.
#pragma once

#include <pimstore.h>
#include <windows.h>

#include "phonebook/phone_book.h"

class ContactsSession {
  public:
    ContactsSession();
    // Logs off and releases what Open obtained, and ends COM on the thread when Open
    // began it.
    virtual ~ContactsSession();
    ContactsSession(const ContactsSession&) = delete;
    ContactsSession& operator=(const ContactsSession&) = delete;

    // Initialises COM, creates the contacts application and logs on. 0, or the failing
    // call's result after its box ("CoInitializeEx failed." ... "Logon failed.").
    HRESULT Open();
    // Appends every contact that has a number after the entries already in `book`,
    // until it holds 512. Answers 0.
    HRESULT ReadContacts(struct PhoneBook* book);
    // Appends the SIM card's entries in ascending location and keeps the card's handle
    // open so that OnSimNotification follows its changes. `progress`, when given, shows
    // how far the reading is. Answers the last SIM Manager result.
    HRESULT ReadSimPhoneBook(HWND progress, struct PhoneBook* book);

  private:
    IPOutlookApp* application;
    IUnknown* instance;
    // Whether Open initialised COM on this thread, to be undone at teardown.
    bool comInitialised;
};

// The SIM Manager's notification function: keeps the SIM entries of the `PhoneBook`
// registered as `registered` in step with the card.
void OnSimNotification(DWORD code, const void* data, DWORD size, DWORD_PTR registered);
