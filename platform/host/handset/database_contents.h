// What an SQLite file holds, read before anything is written to it: a device's own
// database is checked with this first, so that another program's file that happens to
// sit at its name is refused as it is, not switched to WAL or given tables first.
#pragma once

#include <sqlite3.h>

#include <cstdint>

namespace handset {

struct DatabaseContents {
    int64_t version = 0; // PRAGMA user_version
    bool empty = true;   // no table, index, view or trigger
};

// False when the file cannot be read as a database.
inline bool ReadDatabaseContents(sqlite3* db, DatabaseContents* contents) {
    auto readInt = [db](const char* sql, int64_t* value) {
        sqlite3_stmt* stmt = nullptr;
        bool read = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
                    sqlite3_step(stmt) == SQLITE_ROW;
        if (read) {
            *value = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
        return read;
    };
    int64_t objects = 0;
    if (!readInt("PRAGMA user_version", &contents->version) ||
        !readInt("SELECT count(*) FROM sqlite_master", &objects)) {
        return false;
    }
    contents->empty = objects == 0;
    return true;
}

// Whether a database of schema `version` may be opened as it is or made in: empty, or
// already of that version.
inline bool IsOwnOrEmpty(const DatabaseContents& contents, int64_t version) {
    return contents.version == 0 ? contents.empty : contents.version == version;
}

} // namespace handset
