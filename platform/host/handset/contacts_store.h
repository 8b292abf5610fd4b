// The phone's contact database (contacts.db of a device root) as the host sees it: the
// device console and the tests add and list contacts here, and read the live counts of
// the contacts objects and strings that the program must release.
//
// Fault injection names of the contacts calls: "CoInitializeEx", "CoCreateInstance",
// "SysAllocString", "IPOutlookApp::QueryInterface", "IPOutlookApp::Logon",
// "IPOutlookApp::GetDefaultFolder", "IFolder::get_Items",
// "IPOutlookItemCollection::get_Count", "IPOutlookItemCollection::Item" (qualifier: the
// 1-based index) and "IContact::get_FileAs" ... "IContact::get_BusinessTelephoneNumber"
// (qualifier: the contact's 1-based index in its collection). A rule's result is
// returned as it is, also when it is not negative; 0 gives the call's usual failure.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace handset::poom {

class ContactsDatabase;

// Texts are UTF-8; an empty text is a property the contact lacks.
struct StoredContact {
    std::string fileAs; // the display name
    std::string firstName;
    std::string lastName;
    std::string mobile;
    std::string home;
    std::string work;

    bool operator==(const StoredContact&) const = default;
};

// The contacts.db of one device root. Every operation is one transaction: on failure
// (false, with a one-line `error`) the database is as it was.
class ContactStore {
  public:
    // Opens the device's contact database, making it on first use.
    static std::unique_ptr<ContactStore> Open(const std::filesystem::path& deviceRoot,
                                              std::string* error);
    ~ContactStore();

    // Whether Open made the database (a new device).
    bool Created() const { return created_; }

    // Appended after the contacts already there, in the order given. Texts must be UTF-8
    // without NUL characters.
    bool Add(const StoredContact& contact, std::string* error);
    bool AddAll(const std::vector<StoredContact>& contacts, std::string* error);
    // Every contact, in the database's own order (the order they were added).
    std::optional<std::vector<StoredContact>> List(std::string* error);

  private:
    ContactStore(std::unique_ptr<ContactsDatabase> db, bool created);
    std::unique_ptr<ContactsDatabase> db_;
    bool created_;
};

// Contacts objects (application, folders, collections, contacts) and strings alive in
// this process.
size_t LiveObjects();
size_t LiveStrings();

} // namespace handset::poom
