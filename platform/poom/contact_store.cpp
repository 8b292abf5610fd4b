/*
 * Wraps one ContactsDatabase connection to the contacts.db under a device root, the same file name
 * that Application::Logon opens, and passes its errors on unchanged.
 */
#include "contacts_database.h"
#include "handset/contacts_store.h"

namespace handset::poom {

std::unique_ptr<ContactStore> ContactStore::Open(const std::filesystem::path& deviceRoot,
                                                 std::string* error) {
    bool created = false;
    auto db = ContactsDatabase::Open(deviceRoot / "contacts.db", error, &created);
    if (!db) {
        return nullptr;
    }
    return std::unique_ptr<ContactStore>(new ContactStore(std::move(db), created));
}

ContactStore::ContactStore(std::unique_ptr<ContactsDatabase> db, bool created)
    : db_(std::move(db)), created_(created) {}

ContactStore::~ContactStore() = default;

// Goes through the same checks and transaction as a list, so an error about the text names
// "contact 1".
bool ContactStore::Add(const StoredContact& contact, std::string* error) {
    return db_->Insert({contact}, error);
}

bool ContactStore::AddAll(const std::vector<StoredContact>& contacts, std::string* error) {
    return db_->Insert(contacts, error);
}

// An empty list means there are no contacts; nullopt means the read failed.
std::optional<std::vector<StoredContact>> ContactStore::List(std::string* error) {
    std::vector<StoredContact> contacts;
    if (!db_->ReadAll(&contacts, error)) {
        return std::nullopt;
    }
    return contacts;
}

} // namespace handset::poom
