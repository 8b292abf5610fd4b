// The connection to a device's store.db: one per file for the life of the process,
// as the handset's messaging service keeps its store open. Every caller holds
// Mutex() around its use; statements come from a cache of prepared ones.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commit_mark.h"
#include "message_data.h"

#include <sqlite3.h>

namespace handset::mapi {

class Database;
class ListedRow;

// The connection's lock, taken again by the thread that holds it. Nearly every taking
// meets no other thread, and costs then a few instructions where a system mutex costs
// tens: a folder read takes it several times for every message.
class ConnectionLock {
  public:
    void lock() {
        const void* me = &threadMark;
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        uint32_t free = 0;
        if (!state_.compare_exchange_strong(free, 1, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
            Wait();
        }
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
    }

    void unlock() {
        if (--depth_ != 0) {
            return;
        }
        owner_.store(nullptr, std::memory_order_relaxed);
        if (state_.exchange(0, std::memory_order_release) == 2) {
            state_.notify_one();
        }
    }

  private:
    void Wait();

    // Its address tells the threads apart; constant, so that no thread pays for making it.
    static inline thread_local constinit const char threadMark = 0;
    std::atomic<uint32_t> state_{0}; // 0 free, 1 held, 2 held with a thread waiting
    std::atomic<const void*> owner_{nullptr};
    unsigned depth_ = 0; // only the holder touches it
};

// A prepared statement borrowed from the cache; reset and given back on destruction.
class Statement {
  public:
    Statement() = default;
    Statement(Database* owner, const char* sql, sqlite3_stmt* stmt)
        : owner_(owner), sql_(sql), stmt_(stmt) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    explicit operator bool() const { return stmt_ != nullptr; }

    void Bind(int index, int64_t value);
    void Bind(int index, std::u16string_view text);
    void Bind(int index, std::string_view text);
    void BindNull(int index);
    template <typename T> void Bind(int index, const std::optional<T>& value) {
        if (value) {
            Bind(index, *value);
        } else {
            BindNull(index);
        }
    }

    // SQLITE_ROW, SQLITE_DONE or the error. Inline, with the readers of a row's values: a
    // folder read makes several for every message.
    int Step() { return sqlite3_step(stmt_); }

    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    int64_t Int64(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::u16string Text16(int column) const;
    // The column's text as stored, its length in bytes in *size: null for NULL (and for
    // a text when out of memory). Through the column's value: one call of the statement's
    // for a text and its length.
    const unsigned char* Utf8(int column, size_t* size) const {
        sqlite3_value* value = sqlite3_column_value(stmt_, column);
        const unsigned char* bytes = sqlite3_value_text(value);
        *size = bytes == nullptr ? 0 : static_cast<size_t>(sqlite3_value_bytes(value));
        return bytes;
    }
    // The column's text through SQLite's own conversion, its length in units in *units;
    // null when out of memory. The bytes of Utf8 are no longer valid after it.
    const char16_t* Utf16(int column, size_t* units) const;
    std::string Text(int column) const;
    std::optional<int64_t> OptionalInt64(int column) const {
        // NULL reads as 0: only a 0 needs the column's type.
        int64_t value = Int64(column);
        if (value == 0 && IsNull(column)) {
            return std::nullopt;
        }
        return value;
    }
    std::optional<std::u16string> OptionalText16(int column) const;
    std::optional<std::string> OptionalText(int column) const;

  private:
    void GiveBack();

    Database* owner_ = nullptr;
    const char* sql_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// A store as the stores table lists it, with where its folders are.
struct StoreRecord {
    int64_t id = 0;
    std::u16string displayName;
    std::vector<std::pair<ULONG, int64_t>> folders; // FolderId tag, folder id
};

class Database {
  public:
    // Opens (creating the schema on first use) or returns the process's connection.
    // On failure: null, with `result` and a one-line `error`. `created` tells
    // whether this call made the schema.
    static std::shared_ptr<Database> Open(const std::filesystem::path& file, HRESULT* result,
                                          std::string* error, bool* created = nullptr);
    // A connection of its own, closed with the last reference: another device's store,
    // which may go away while this process runs. Without `create` a missing file fails.
    static std::shared_ptr<Database> Connect(const std::filesystem::path& file, bool create,
                                             HRESULT* result, std::string* error,
                                             bool* created = nullptr);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    ConnectionLock& Mutex() { return mutex_; }

    // `sql` is a string literal: its address is the cache key.
    Statement Prepare(const char* sql, HRESULT* result);
    // Runs a statement without rows.
    HRESULT Execute(const char* sql);

    HRESULT ResultOf(int sqliteCode) const;
    std::string LastMessage() const;
    sqlite3* Handle() const { return db_; }

    // The stores as last kept (KeepStores), while the file's data has not changed since:
    // by a commit of this connection or of any other. Null otherwise. Costs a look at the
    // log's index while nothing was committed since, else one at the file's version;
    // reading them again costs a query.
    const std::vector<StoreRecord>* KeptStores();
    // What the log's index says of the commits so far: take it before the read
    // transaction of the stores to be kept.
    std::optional<CommitMark> LookAtCommits() { return commits_.Look(db_); }
    // Keeps `stores`, read under a read transaction that saw the file at `version` and
    // began after `before` was looked at.
    void KeepStores(std::vector<StoreRecord> stores, uint32_t version,
                    std::optional<CommitMark> before);
    // The file's data version as the connection's read transaction sees it: call while
    // a statement stands on a row. 0 when it cannot be had.
    uint32_t DataVersion() const;

    // The rows the open contents tables stand on, so that opening a message just listed
    // copies it from its listing instead of querying it again.
    void ListingOpened(ListedRow* listing);
    void ListingClosed(ListedRow* listing);
    // The row standing on message `id`, or null.
    ListedRow* FindListed(int64_t id) const;
    // Before a write: the rows listed so far are read again when opened.
    void ForgetListed();

  private:
    friend class Statement;
    explicit Database(sqlite3* db) : db_(db) {}
    void GiveBack(const char* sql, sqlite3_stmt* stmt);

    sqlite3* db_;
    ConnectionLock mutex_;
    std::unordered_map<const char*, std::vector<sqlite3_stmt*>> idle_;
    std::vector<ListedRow*> listings_;
    std::optional<std::vector<StoreRecord>> keptStores_;
    uint32_t keptStoresVersion_ = 0;
    CommitWatch commits_;
    std::optional<CommitMark> keptStoresMark_; // looked at before they were read
};

// One transaction, rolled back unless committed. Inside an open transaction it joins it.
class Transaction {
  public:
    explicit Transaction(Database& db) : db_(db) {}
    ~Transaction();
    HRESULT Begin();
    HRESULT Commit();

  private:
    Database& db_;
    bool active_ = false;
};

} // namespace handset::mapi
