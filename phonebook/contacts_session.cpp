// The phone's contacts: the COM session on the contacts application and the reader that
// appends the contacts with a number after the SIM entries.
#include "phonebook/contacts_session.h"

#include "phonebook/phone_book_access.h"

namespace {

// The session's boxes are plain ones, without icon or owner.
HRESULT Failed(LPCWSTR text, HRESULT result) {
    MessageBoxW(nullptr, text, TEXT("Warning"), MB_OK);
    return result;
}

// A contact's number: its mobile number, else its home number, else its work number,
// the first of them that makes a number at all.
BSTR NumberOf(IContact* contact) {
    using Getter = HRESULT (IContact::*)(BSTR*);
    static const Getter Getters[] = {&IContact::get_MobileTelephoneNumber,
                                     &IContact::get_HomeTelephoneNumber,
                                     &IContact::get_BusinessTelephoneNumber};
    for (Getter getter : Getters) {
        BSTR number = nullptr;
        if ((contact->*getter)(&number) == S_OK && number != nullptr &&
            OneNumberLength(number) > 0) {
            return number;
        }
        SysFreeString(number);
    }
    return nullptr;
}

// Its display name.
BSTR NameOf(IContact* contact) {
    BSTR name = nullptr;
    if (contact->get_FileAs(&name) != S_OK) {
        SysFreeString(name);
        return nullptr;
    }
    return name;
}

// One contact into the table at `count`; false once the table is full or shutdown has
// begun.
bool TakeContact(struct PhoneBook* book, IContact* contact) {
    BSTR number = NumberOf(contact);
    if (number == nullptr) {
        return true;
    }
    BSTR name = NameOf(contact);
    bool goOn = false;
    if (LockOpenPhoneBook()) {
        if (book->count < MAX_PHONE_BOOK_ENTRIES) {
            struct PhoneBookEntry* entry = &book->entries[book->count];
            StorePhoneBookNumber(entry->number, number);
            entry->source = PHONE_BOOK_PHONE;
            StorePhoneBookText(entry->name, name);
            entry->simIndex = -1;
            ++book->count;
            goOn = book->count < MAX_PHONE_BOOK_ENTRIES;
        }
        UnlockPhoneBook();
    }
    SysFreeString(name);
    SysFreeString(number);
    return goOn;
}

} // namespace

ContactsSession::ContactsSession()
    : application(nullptr), instance(nullptr), comInitialised(false) {}

ContactsSession::~ContactsSession() {
    if (application != nullptr) {
        application->Logoff();
        application->Release();
    }
    if (instance != nullptr) {
        instance->Release();
    }
    if (comInitialised) {
        CoUninitialize();
    }
}

HRESULT ContactsSession::Open() {
    HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (result != S_OK && result != S_FALSE) {
        return Failed(TEXT("CoInitializeEx failed."), result);
    }
    comInitialised = true;
    result = CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                              reinterpret_cast<LPVOID*>(&instance));
    if (result != S_OK) {
        return Failed(TEXT("CoCreateInstance failed."), result);
    }
    result = instance->QueryInterface(IID_IPOutlookApp, reinterpret_cast<void**>(&application));
    if (result != S_OK) {
        return Failed(TEXT("QueryInterface failed."), result);
    }
    result = application->Logon(0);
    if (result != S_OK) {
        return Failed(TEXT("Logon failed."), result);
    }
    return S_OK;
}

HRESULT ContactsSession::ReadContacts(struct PhoneBook* book) {
    // A folder, collection or count that cannot be had reads as no contacts.
    IFolder* folder = nullptr;
    if (application->GetDefaultFolder(olFolderContacts, &folder) != S_OK || folder == nullptr) {
        return S_OK;
    }
    IPOutlookItemCollection* items = nullptr;
    int count = 0;
    if (folder->get_Items(&items) == S_OK && items != nullptr && items->get_Count(&count) == S_OK) {
        for (int i = 1; i <= count; ++i) {
            IContact* contact = nullptr;
            // A contact that cannot be had is passed over like one without a number.
            if (items->Item(i, &contact) != S_OK || contact == nullptr) {
                continue;
            }
            bool goOn = TakeContact(book, contact);
            contact->Release();
            if (!goOn) {
                break;
            }
        }
    }
    if (items != nullptr) {
        items->Release();
    }
    folder->Release();
    return S_OK;
}
