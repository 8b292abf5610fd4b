// The contacts of one item collection: as many, and only those, as the database held when
// the collection was made, read from it in batches as they are asked for, so that a
// reader that stops early does not pay for the rest.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "contacts_database.h"

namespace handset::poom {

// An application's connection, shared with the collections it made, which go on reading
// after it logged off.
struct ContactsConnection {
    std::mutex lock;
    std::unique_ptr<ContactsDatabase> db;
};

class ContactList {
  public:
    // The contacts there are now; null when the database cannot say.
    static std::shared_ptr<ContactList> Take(std::shared_ptr<ContactsConnection> connection);

    int Count() const { return count_; }
    // A text of the contact at the 1-based `index` (at most Count()); false when the
    // database fails to read it.
    bool Text(int index, std::string StoredContact::*field, std::string* text);

  private:
    ContactList(std::shared_ptr<ContactsConnection> connection, int count, int64_t last)
        : connection_(std::move(connection)), count_(count), last_(last) {}

    std::shared_ptr<ContactsConnection> connection_;
    const int count_;
    const int64_t last_;   // the id of the last contact that belongs to the list
    int64_t readUpTo_ = 0; // the id of the last contact read
    std::vector<StoredContact> read_;
};

} // namespace handset::poom
