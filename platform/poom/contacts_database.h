// The connection to a device's contacts.db. Each user (an application object that is
// logged on, the device console) opens its own; SQLite's WAL journal lets the handset
// read while the console writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "handset/contacts_store.h"

struct sqlite3;

namespace handset::poom {

inline constexpr int kSchemaVersion = 1;

class ContactsDatabase {
  public:
    // Opens `file`, making the schema when the file is new. Null with a one-line `error`
    // when the file cannot be opened or holds something else.
    static std::unique_ptr<ContactsDatabase> Open(const std::filesystem::path& file,
                                                  std::string* error, bool* created);
    ~ContactsDatabase();
    ContactsDatabase(const ContactsDatabase&) = delete;
    ContactsDatabase& operator=(const ContactsDatabase&) = delete;

    // One transaction for all of them.
    bool Insert(const std::vector<StoredContact>& contacts, std::string* error);
    // In insertion order.
    bool ReadAll(std::vector<StoredContact>* contacts, std::string* error);
    // How many contacts there are, which is the id of the last one added (0 without any):
    // contacts are only ever added, all of one transaction or none, each with the id
    // after the last, so the ids run from 1 without a gap. Read without counting rows.
    bool Extent(int* count, int64_t* last, std::string* error);
    // Up to `limit` contacts with an id after `after` and up to `last`, in insertion
    // order; `after` becomes the id of the last one read.
    bool ReadRange(int64_t* after, int64_t last, int limit, std::vector<StoredContact>* contacts,
                   std::string* error);

  private:
    explicit ContactsDatabase(sqlite3* db) : db_(db) {}
    bool EnsureSchema(bool* created, std::string* error);
    bool Fail(const std::string& what, std::string* error) const;

    sqlite3* db_;
};

} // namespace handset::poom
