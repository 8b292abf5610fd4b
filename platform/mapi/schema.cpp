#include "schema.h"

#include <cemapi.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

#include "database.h"
#include "handset/database_file.h"

namespace handset::mapi {
namespace {

// A message's recipients in order, read from the index alone: a folder's listing finds
// each message's recipients with one seek and no lookup of their rows.
constexpr const char* kCreateRecipientsIndex =
    "CREATE INDEX recipients_of_message ON recipients(message_id, position, display_name,"
    " address, address_type, recipient_type)";

constexpr const char* kCreateTables[] = {
    "CREATE TABLE stores("
    " id INTEGER PRIMARY KEY,"
    " position INTEGER NOT NULL,"
    " display_name TEXT NOT NULL)",
    "CREATE TABLE folders("
    " id INTEGER PRIMARY KEY,"
    " store_id INTEGER NOT NULL REFERENCES stores(id) ON DELETE CASCADE,"
    " kind INTEGER NOT NULL," // the store property that names it (Inbox 0x81060102 ...)
    " UNIQUE(store_id, kind))",
    // Ids are never reused, so an entry id kept somewhere cannot name another message.
    "CREATE TABLE messages("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " folder_id INTEGER NOT NULL REFERENCES folders(id) ON DELETE CASCADE,"
    " subject TEXT,"
    " flags INTEGER,"
    " sender TEXT,"
    " delivery_time INTEGER,"
    " modification_time INTEGER,"
    " msg_status INTEGER)",
    // A folder newest first is a backward walk of this index.
    "CREATE INDEX messages_by_folder_delivery ON messages(folder_id, delivery_time)",
    "CREATE TABLE recipients("
    " id INTEGER PRIMARY KEY,"
    " message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL,"
    " display_name TEXT,"
    " address TEXT NOT NULL,"
    " address_type TEXT NOT NULL,"
    " recipient_type INTEGER NOT NULL)",
    kCreateRecipientsIndex,
};

// A handset has a mail store beside the SMS one; the program has to find its store.
constexpr const char16_t* kDefaultStores[] = {u"Mail", u"SMS"};

HRESULT CreateSchema(Database& db) {
    for (const char* sql : kCreateTables) {
        if (int rc = sqlite3_exec(db.Handle(), sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
            return db.ResultOf(rc);
        }
    }
    int64_t position = 1;
    for (const char16_t* name : kDefaultStores) {
        int64_t storeId;
        if (HRESULT hr = InsertStore(db, name, position++, &storeId); FAILED(hr)) {
            return hr;
        }
    }
    return db.Execute("PRAGMA user_version = 2");
}

static_assert(kSchemaVersion == 2, "the statements here set this version");

// Brings a store of an earlier version to this one. Version 1 indexed recipients by
// message and position only.
HRESULT Migrate(Database& db, int64_t from) {
    if (from < 2) {
        for (const char* sql :
             {"DROP INDEX IF EXISTS recipients_by_message", kCreateRecipientsIndex}) {
            if (int rc = sqlite3_exec(db.Handle(), sql, nullptr, nullptr, nullptr);
                rc != SQLITE_OK) {
                return db.ResultOf(rc);
            }
        }
    }
    return db.Execute("PRAGMA user_version = 2");
}

} // namespace

namespace {

// The tables every store has.
constexpr const char* kStoreTables[] = {"folders", "messages", "recipients", "stores"};

// What a file opened as the store holds, read without writing to it.
struct Contents {
    int64_t version = 0;
    bool empty = true;               // no table, index, view or trigger
    std::vector<std::string> tables; // by name
};

// In one snapshot: another process making the store at the same moment is seen wholly
// or not at all.
HRESULT Inspect(Database& db, Contents* contents) {
    DatabaseContents read;
    if (!ReadDatabaseContents(db.Handle(), &read)) {
        return db.ResultOf(sqlite3_extended_errcode(db.Handle()));
    }
    contents->version = read.version;
    contents->empty = read.empty;
    contents->tables = std::move(read.tables);
    return S_OK;
}

bool IsEmpty(const Contents& contents) {
    return contents.version == 0 && contents.empty;
}

bool HasStoreTables(const Contents& contents) {
    for (const char* table : kStoreTables) {
        if (std::find(contents.tables.begin(), contents.tables.end(), table) ==
            contents.tables.end()) {
            return false;
        }
    }
    return true;
}

// Why a file that is not empty is no store of this version or an earlier one; empty
// when it is one.
std::string Refusal(const Contents& contents, HRESULT* result) {
    if (contents.version >= 1 && contents.version <= kSchemaVersion && HasStoreTables(contents)) {
        return {};
    }
    // Another version may have other tables, but not without its stores.
    if (contents.version > kSchemaVersion &&
        std::find(contents.tables.begin(), contents.tables.end(), "stores") !=
            contents.tables.end()) {
        *result = MAPI_E_VERSION;
        return "the store was made by another version (schema " + std::to_string(contents.version) +
               ", expected " + std::to_string(kSchemaVersion) + ")";
    }
    *result = MAPI_E_CORRUPT_DATA;
    std::string found = "not a message store: an SQLite database";
    if (contents.tables.empty()) {
        found += " without tables";
    } else {
        found += " with the table" + std::string(contents.tables.size() > 1 ? "s " : " ") +
                 TableList(contents.tables);
    }
    return found + " (schema version " + std::to_string(contents.version) +
           "); it was left unchanged";
}

} // namespace

HRESULT EnsureSchema(Database& db, bool* created, std::string* why) {
    *created = false;
    // Read before anything is written: a file that is not a store, or not SQLite at
    // all, is refused as it is, not switched to WAL first.
    Contents contents;
    HRESULT hr = Inspect(db, &contents);
    if (FAILED(hr)) {
        *why = hr == MAPI_E_CORRUPT_DATA
                   ? "not a message store (" + db.LastMessage() + "); it was left unchanged"
                   : db.LastMessage();
        return hr;
    }
    if (!IsEmpty(contents)) {
        *why = Refusal(contents, &hr);
        if (FAILED(hr)) {
            return hr;
        }
    }
    hr = db.Execute("PRAGMA journal_mode = WAL");
    if (SUCCEEDED(hr)) {
        hr = db.Execute("PRAGMA foreign_keys = ON");
    }
    if (SUCCEEDED(hr) && IsEmpty(contents)) {
        // Another process may make the store at the same time: look again inside the
        // writing transaction.
        Transaction transaction(db);
        hr = transaction.Begin();
        if (SUCCEEDED(hr)) {
            hr = Inspect(db, &contents);
        }
        if (SUCCEEDED(hr) && IsEmpty(contents)) {
            hr = CreateSchema(db);
            *created = SUCCEEDED(hr);
        } else if (SUCCEEDED(hr)) {
            *why = Refusal(contents, &hr);
        }
        if (SUCCEEDED(hr)) {
            hr = transaction.Commit();
        }
        *created = *created && SUCCEEDED(hr);
    }
    if (SUCCEEDED(hr) && !IsEmpty(contents) && contents.version < kSchemaVersion) {
        // Another process may migrate it at the same time: look again inside the
        // writing transaction.
        Transaction transaction(db);
        hr = transaction.Begin();
        if (SUCCEEDED(hr)) {
            hr = Inspect(db, &contents);
        }
        if (SUCCEEDED(hr) && contents.version < kSchemaVersion) {
            hr = Migrate(db, contents.version);
        }
        if (SUCCEEDED(hr)) {
            hr = transaction.Commit();
        }
    }
    if (FAILED(hr) && why->empty()) {
        *why = db.LastMessage();
    }
    return hr;
}

HRESULT InsertStore(Database& db, std::u16string_view name, int64_t position, int64_t* storeId) {
    HRESULT hr;
    {
        Statement shift = db.Prepare("UPDATE stores SET position = position + 1"
                                     " WHERE position >= ?1",
                                     &hr);
        if (FAILED(hr)) {
            return hr;
        }
        shift.Bind(1, position);
        if (int rc = shift.Step(); rc != SQLITE_DONE) {
            return db.ResultOf(rc);
        }
    }
    {
        Statement insert =
            db.Prepare("INSERT INTO stores(position, display_name) VALUES(?1, ?2)", &hr);
        if (FAILED(hr)) {
            return hr;
        }
        insert.Bind(1, position);
        insert.Bind(2, name);
        if (int rc = insert.Step(); rc != SQLITE_DONE) {
            return db.ResultOf(rc);
        }
        *storeId = sqlite3_last_insert_rowid(db.Handle());
    }
    for (const FolderKind& kind : kFolderKinds) {
        Statement folder = db.Prepare("INSERT INTO folders(store_id, kind) VALUES(?1, ?2)", &hr);
        if (FAILED(hr)) {
            return hr;
        }
        folder.Bind(1, *storeId);
        folder.Bind(2, static_cast<int64_t>(kind.tag));
        if (int rc = folder.Step(); rc != SQLITE_DONE) {
            return db.ResultOf(rc);
        }
    }
    return S_OK;
}

} // namespace handset::mapi
