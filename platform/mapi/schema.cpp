#include "schema.h"

#include <cemapi.h>
#include <sqlite3.h>

#include "database.h"

namespace handset::mapi {
namespace {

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
    "CREATE INDEX recipients_by_message ON recipients(message_id, position)",
};

// A handset has a mail store beside the SMS one; the program has to find its store.
constexpr const char16_t* kDefaultStores[] = {u"Mail", u"SMS"};

HRESULT ReadInt(Database& db, const char* sql, int64_t* value) {
    HRESULT hr;
    Statement statement = db.Prepare(sql, &hr);
    if (FAILED(hr)) {
        return hr;
    }
    int rc = statement.Step();
    if (rc != SQLITE_ROW) {
        return rc == SQLITE_DONE ? MAPI_E_CORRUPT_DATA : db.ResultOf(rc);
    }
    *value = statement.Int64(0);
    return S_OK;
}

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
    return db.Execute("PRAGMA user_version = 1");
}

} // namespace

HRESULT EnsureSchema(Database& db, bool* created) {
    bool made = false;
    // journal_mode is the first read of the file: a file that is not a store fails here.
    HRESULT hr = db.Execute("PRAGMA journal_mode = WAL");
    if (SUCCEEDED(hr)) {
        hr = db.Execute("PRAGMA foreign_keys = ON");
    }
    int64_t version = 0;
    if (SUCCEEDED(hr)) {
        hr = ReadInt(db, "PRAGMA user_version", &version);
    }
    if (SUCCEEDED(hr) && version == 0) {
        Transaction transaction(db);
        hr = transaction.Begin();
        int64_t objects = 0;
        if (SUCCEEDED(hr)) {
            hr = ReadInt(db, "PRAGMA user_version", &version);
        }
        if (SUCCEEDED(hr) && version == 0) {
            hr = ReadInt(db, "SELECT count(*) FROM sqlite_master", &objects);
            // Tables of something else with no version of ours: not a store.
            if (SUCCEEDED(hr) && objects != 0) {
                hr = MAPI_E_CORRUPT_DATA;
            }
            if (SUCCEEDED(hr)) {
                hr = CreateSchema(db);
                made = SUCCEEDED(hr);
            }
        }
        if (SUCCEEDED(hr)) {
            hr = transaction.Commit();
        }
        if (SUCCEEDED(hr) && !made) {
            hr = ReadInt(db, "PRAGMA user_version", &version);
        }
    }
    if (SUCCEEDED(hr) && !made && version != kSchemaVersion) {
        hr = MAPI_E_VERSION;
    }
    if (created != nullptr) {
        *created = made && SUCCEEDED(hr);
    }
    return hr;
}

std::string SchemaFailureText(Database& db, HRESULT result) {
    if (result == MAPI_E_VERSION) {
        return "the store was made by another version (expected schema " +
               std::to_string(kSchemaVersion) + ")";
    }
    if (result == MAPI_E_CORRUPT_DATA) {
        return "not a message store (" + db.LastMessage() + ")";
    }
    return db.LastMessage();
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
