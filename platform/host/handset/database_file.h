// The pieces every database of a device shares: opening its file, what the file holds
// (read before anything is written to it, so that another program's file at its name is
// refused as it is, not switched to WAL or given tables first) and a write transaction.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace handset {

// SQLite counts its memory under a lock of its own at every allocation and release, for
// statistics the handset never reads: a process turns the count off first thing, before
// it opens a database (SQLite takes the setting only then).
inline void StopCountingDatabaseMemory() {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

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
    int64_t version = 0;             // PRAGMA user_version
    bool empty = true;               // no table, index, view or trigger
    std::vector<std::string> tables; // by name
};

// Reads what the file holds in one snapshot: another process making the file at the same
// moment is seen wholly or not at all. The version's statement stays active while the
// objects are read, so its read transaction spans both; the two plain statements prepare
// for a fraction of what one joining them costs, which every opening of a device pays.
// False when the file cannot be read as a database (sqlite3_errmsg says why: a statement
// that never ran leaves the connection's error alone when it is finalised, one that ran
// sets it, so the one that failed is finalised last).
inline bool ReadDatabaseContents(sqlite3* db, DatabaseContents* contents) {
    sqlite3_stmt* objects = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &objects, nullptr) !=
        SQLITE_OK) {
        return false;
    }
    sqlite3_stmt* version = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr) != SQLITE_OK ||
        sqlite3_step(version) != SQLITE_ROW) {
        sqlite3_finalize(objects);
        sqlite3_finalize(version);
        return false;
    }
    contents->version = sqlite3_column_int64(version, 0);
    contents->tables.clear();
    contents->empty = true;
    int rc;
    while ((rc = sqlite3_step(objects)) == SQLITE_ROW) {
        contents->empty = false;
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(objects, 0));
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(objects, 1));
        if (type != nullptr && name != nullptr && std::string_view(type) == "table" &&
            sqlite3_strnicmp(name, "sqlite_", 7) != 0) {
            contents->tables.emplace_back(name);
        }
    }
    sqlite3_finalize(version);
    sqlite3_finalize(objects);
    std::sort(contents->tables.begin(), contents->tables.end());
    return rc == SQLITE_DONE;
}

// "a, b and 3 more": at most five names of `tables`.
inline std::string TableList(const std::vector<std::string>& tables) {
    std::string list;
    for (size_t i = 0; i < tables.size() && i < 5; ++i) {
        list += (i ? ", " : "") + tables[i];
    }
    if (tables.size() > 5) {
        list += " and " + std::to_string(tables.size() - 5) + " more";
    }
    return list;
}

// One kind of device database: what it is called in a refusal ("SIM card"), its schema
// version, the tables each one has, and the statements that make them in an empty file
// (the last sets the version).
struct DatabaseKind {
    const char* name;
    int64_t version;
    std::vector<const char*> tables;
    std::vector<const char*> schema;
};

// Why a file holding `contents` is not a database of `kind` that may be opened or made
// in; empty when it is one.
inline std::string DatabaseRefusal(const DatabaseContents& contents, const DatabaseKind& kind) {
    const std::string unchanged = "; it was left unchanged";
    if (contents.version == 0) {
        return contents.empty
                   ? std::string()
                   : std::string("not a ") + kind.name + ": it holds the tables " +
                         TableList(contents.tables) + " without a schema version" + unchanged;
    }
    if (contents.version != kind.version) {
        return std::string("the ") + kind.name + " was made by another version (schema " +
               std::to_string(contents.version) + ", expected " + std::to_string(kind.version) +
               ")" + unchanged;
    }
    for (const char* table : kind.tables) {
        if (std::find(contents.tables.begin(), contents.tables.end(), table) ==
            contents.tables.end()) {
            return std::string("not a ") + kind.name + ": schema version " +
                   std::to_string(contents.version) + " but " +
                   (contents.tables.empty() ? "no tables"
                                            : "the tables " + TableList(contents.tables)) +
                   ", without " + table + unchanged;
        }
    }
    return {};
}

// Runs `busy` until it answers false (done, or failed otherwise than on a lock) or for
// about `timeoutMs`. Some locks (switching a new file to WAL, for one) answer "busy"
// at once instead of waiting as the connection's busy timeout says.
template <typename Attempt> void RetryWhileBusy(int timeoutMs, Attempt busy) {
    constexpr int kPauseMs = 10;
    for (int waited = 0; busy() && waited < timeoutMs; waited += kPauseMs) {
        sqlite3_sleep(kPauseMs);
    }
}

// Opens a device database of `kind` on `db`: reads the file before anything is written
// to it (a foreign file is refused as it is, not switched to WAL first), then switches it
// to WAL and makes the tables of an empty one inside one write transaction, looking
// again there, so that processes opening a new device at once make it once and all
// succeed, waiting for another process's lock (RetryWhileBusy). `created` tells whether
// this call made it.
inline bool PrepareDeviceDatabase(sqlite3* db, const DatabaseKind& kind, int busyTimeoutMs,
                                  bool* created, std::string* error) {
    *created = false;
    auto fail = [db, error] {
        *error = sqlite3_errmsg(db);
        return (sqlite3_extended_errcode(db) & 0xFF) == SQLITE_BUSY ? -1 : 0;
    };
    auto attempt = [&]() -> int { // 1 done, 0 failed, -1 busy: try again
        DatabaseContents contents;
        if (!ReadDatabaseContents(db, &contents)) {
            int code = sqlite3_extended_errcode(db) & 0xFF;
            if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
                *error = std::string("not a ") + kind.name + " (" + sqlite3_errmsg(db) +
                         "); it was left unchanged";
                return 0;
            }
            return fail();
        }
        if (std::string refusal = DatabaseRefusal(contents, kind); !refusal.empty()) {
            *error = refusal;
            return 0;
        }
        if (sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
            return fail();
        }
        if (!contents.empty) {
            return 1;
        }
        WriteTransaction transaction(db);
        if (!transaction.Begin() || !ReadDatabaseContents(db, &contents)) {
            return fail();
        }
        if (std::string refusal = DatabaseRefusal(contents, kind); !refusal.empty()) {
            *error = refusal;
            return 0;
        }
        bool making = contents.empty;
        for (size_t i = 0; making && i < kind.schema.size(); ++i) {
            if (sqlite3_exec(db, kind.schema[i], nullptr, nullptr, nullptr) != SQLITE_OK) {
                return fail();
            }
        }
        if (!transaction.Commit()) {
            return fail();
        }
        *created = making;
        return 1;
    };
    int result = 0;
    RetryWhileBusy(busyTimeoutMs, [&] { return (result = attempt()) < 0; });
    return result > 0;
}

} // namespace handset
