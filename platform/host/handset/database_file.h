// The pieces every database of a device shares: opening its file, what the file holds
// (read before anything is written to it, so that another program's file at its name is
// refused as it is, not switched to WAL or given tables first) and a write transaction.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>

namespace handset {

// Opens an existing device database for reading and writing, never through a link, with
// extended result codes and the given wait for another process's lock. The handle is
// set whenever SQLite could make one, also when the answer is an error (close it).
inline int OpenDatabaseFile(const std::filesystem::path& file, int busyTimeoutMs,
                            sqlite3** handle) {
    *handle = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), handle,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(*handle, 1);
        sqlite3_busy_timeout(*handle, busyTimeoutMs);
    }
    return rc;
}

// BEGIN IMMEDIATE, rolled back unless committed.
class WriteTransaction {
  public:
    explicit WriteTransaction(sqlite3* db) : db_(db) {}
    ~WriteTransaction() {
        if (open_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool Begin() {
        open_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        return open_;
    }
    bool Commit() {
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            return false;
        }
        open_ = false;
        return true;
    }

  private:
    sqlite3* db_;
    bool open_ = false;
};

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
