/*
 * Keeps contacts in one SQLite table that is only added to and read in id order. A connection is
 * given out only once the file is open and its schema is prepared, so the other methods work on a
 * live handle. Additions are checked as text and then written in one transaction. That keeps the
 * ids without gaps, so the highest id can serve as the count and an id as the bookmark between
 * batch reads.
 */
#include "contacts_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "handset/database_file.h"
#include "handset/device_root.h"
#include "handset/utf8.h"

namespace handset::poom {
namespace {

// The console writes in short transactions; a database locked for longer than this is
// reported rather than hanging the handset's loader.
constexpr int kBusyTimeoutMs = 1000;

// AUTOINCREMENT keeps SQLite from giving an id out twice, and its counter is rolled back with a
// failed transaction; Extent needs both to take the highest id for the count.
constexpr const char* kCreateTable =
    "CREATE TABLE contacts("
    " id INTEGER PRIMARY KEY AUTOINCREMENT," // the database's own order
    " file_as TEXT NOT NULL,"
    " first_name TEXT NOT NULL,"
    " last_name TEXT NOT NULL,"
    " mobile TEXT NOT NULL,"
    " home TEXT NOT NULL,"
    " work TEXT NOT NULL)";

struct Finalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, Finalize>;

// The pointer is fetched before the length, as sqlite3_column_text settles the UTF-8 form whose
// bytes are then counted. A null pointer, as for an SQL NULL, becomes an empty string.
std::string ColumnText(sqlite3_stmt* stmt, int column) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

// The contact's texts in column order.
std::array<const std::string*, 6> Fields(const StoredContact& contact) {
    // The order must stay that of the column list in Insert, which binds by position. The pointers
    // are good only while `contact` lives.
    return {&contact.fileAs, &contact.firstName, &contact.lastName,
            &contact.mobile, &contact.home,      &contact.work};
}

// UTF-8 without control characters: a line break in a name would list it as two.
bool ValidText(const std::string& text) {
    // Bytes are compared as unsigned: as signed chars, those from 0x80 up would be negative and
    // rule out every non-ASCII name.
    return std::none_of(text.begin(), text.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7F; }) &&
           utf8::StrictUtf16FromUtf8(text).has_value();
}

} // namespace

std::unique_ptr<ContactsDatabase> ContactsDatabase::Open(const std::filesystem::path& file,
                                                         std::string* error, bool* created) {
    *created = false;
    // Made for the user alone, and never reached through a link.
    if (!handset::device::DeviceDatabaseFile(file.parent_path(), file.filename().string(), error)) {
        return nullptr;
    }
    sqlite3* handle = nullptr;
    int rc = handset::OpenDatabaseFile(file, kBusyTimeoutMs, &handle);
    if (handle == nullptr) {
        *error = "contacts.db: out of memory";
        return nullptr;
    }
    // Ownership is taken before `rc` is looked at, because SQLite can hand out a handle even when
    // opening fails, and it must still be closed. The message is copied out before `db` closes it
    // on return.
    std::unique_ptr<ContactsDatabase> db(new ContactsDatabase(handle));
    if (rc != SQLITE_OK) {
        *error = file.string() + ": " + sqlite3_errmsg(handle);
        return nullptr;
    }
    if (!db->EnsureSchema(created, error)) {
        *error = file.string() + ": " + *error;
        return nullptr;
    }
    return db;
}

ContactsDatabase::~ContactsDatabase() {
    sqlite3_close_v2(db_);
}

// Reads the connection's latest error, so it belongs straight after the SQLite call that failed.
bool ContactsDatabase::Fail(const std::string& what, std::string* error) const {
    *error = what + ": " + sqlite3_errmsg(db_);
    return false;
}

bool ContactsDatabase::EnsureSchema(bool* created, std::string* error) {
    static const handset::DatabaseKind kContacts{"contact database",
                                                 kSchemaVersion,
                                                 {"contacts"},
                                                 {kCreateTable, "PRAGMA user_version = 1"}};
    static_assert(kSchemaVersion == 1, "the statements above set this version");
    return handset::PrepareDeviceDatabase(db_, kContacts, kBusyTimeoutMs, created, error);
}

bool ContactsDatabase::Insert(const std::vector<StoredContact>& contacts, std::string* error) {
    // All texts are checked before the transaction begins, so a bad contact leaves the database
    // untouched; the message counts contacts from 1.
    for (size_t i = 0; i < contacts.size(); ++i) {
        for (const std::string* field : Fields(contacts[i])) {
            if (!ValidText(*field)) {
                *error = "contact " + std::to_string(i + 1) +
                         ": a text is not UTF-8 or holds a control character";
                return false;
            }
        }
    }
    handset::WriteTransaction transaction(db_);
    if (!transaction.Begin()) {
        return Fail("cannot add contacts", error);
    }
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO contacts(file_as, first_name, last_name, mobile, home, "
                           "work) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
                           -1, &raw, nullptr) != SQLITE_OK) {
        return Fail("cannot add contacts", error);
    }
    StatementPtr insert(raw);
    for (const StoredContact& contact : contacts) {
        int column = 1;
        for (const std::string* field : Fields(contact)) {
            sqlite3_bind_text(insert.get(), column++, field->data(),
                              static_cast<int>(field->size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
            return Fail("cannot add contacts", error);
        }
        // A statement that was stepped takes no new bindings until it is reset.
        sqlite3_reset(insert.get());
    }
    if (!transaction.Commit()) {
        return Fail("cannot add contacts", error);
    }
    return true;
}

bool ContactsDatabase::ReadAll(std::vector<StoredContact>* contacts, std::string* error) {
    int64_t after = 0;
    std::vector<StoredContact> read;
    // Ids start at 1, so 0 lies before the first, and SQLite takes a negative LIMIT as no limit.
    // The local vector leaves `contacts` as it was on failure.
    if (!ReadRange(&after, INT64_MAX, -1, &read, error)) {
        return false;
    }
    *contacts = std::move(read);
    return true;
}

bool ContactsDatabase::Extent(int* count, int64_t* last, std::string* error) {
    sqlite3_stmt* raw = nullptr;
    // On an empty table max(id) is NULL, which coalesce turns into 0; with ids 1 to 3 both results
    // are 3.
    if (sqlite3_prepare_v2(db_, "SELECT coalesce(max(id), 0) FROM contacts", -1, &raw, nullptr) !=
        SQLITE_OK) {
        return Fail("cannot count contacts", error);
    }
    StatementPtr select(raw);
    if (sqlite3_step(select.get()) != SQLITE_ROW) {
        return Fail("cannot count contacts", error);
    }
    *last = sqlite3_column_int64(select.get(), 0);
    *count = static_cast<int>(*last);
    return true;
}

// With `*after` 16, `last` 40 and `limit` 16, this appends ids 17 to 32 and leaves `*after` at 32,
// so the next call gets 33 to 40. Finding no rows is a success that changes nothing, which
// ContactList::Text notices by the unchanged size.
bool ContactsDatabase::ReadRange(int64_t* after, int64_t last, int limit,
                                 std::vector<StoredContact>* contacts, std::string* error) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT id, file_as, first_name, last_name, mobile, home, work "
                           "FROM contacts WHERE id > ?1 AND id <= ?2 ORDER BY id LIMIT ?3",
                           -1, &raw, nullptr) != SQLITE_OK) {
        return Fail("cannot read contacts", error);
    }
    StatementPtr select(raw);
    sqlite3_bind_int64(select.get(), 1, *after);
    sqlite3_bind_int64(select.get(), 2, last);
    sqlite3_bind_int(select.get(), 3, limit);
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        // `*after` moves with each row, so if a later step fails, the rows already appended are
        // not read again by the next call.
        contacts->push_back({ColumnText(select.get(), 1), ColumnText(select.get(), 2),
                             ColumnText(select.get(), 3), ColumnText(select.get(), 4),
                             ColumnText(select.get(), 5), ColumnText(select.get(), 6)});
        *after = sqlite3_column_int64(select.get(), 0);
    }
    if (rc != SQLITE_DONE) {
        return Fail("cannot read contacts", error);
    }
    return true;
}

} // namespace handset::poom
