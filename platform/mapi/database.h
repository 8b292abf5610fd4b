// The connection to a device's store.db: one per file for the life of the process,
// as the handset's messaging service keeps its store open. Every caller holds
// Mutex() around its use; statements come from a cache of prepared ones.
#pragma once

#include <windows.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "message_data.h"

struct sqlite3;
struct sqlite3_stmt;

namespace handset::mapi {

class Database;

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

    // SQLITE_ROW, SQLITE_DONE or the error.
    int Step();

    bool IsNull(int column) const;
    int64_t Int64(int column) const;
    std::u16string Text16(int column) const;
    std::string Text(int column) const;
    std::optional<int64_t> OptionalInt64(int column) const;
    std::optional<std::u16string> OptionalText16(int column) const;
    std::optional<std::string> OptionalText(int column) const;

  private:
    void GiveBack();

    Database* owner_ = nullptr;
    const char* sql_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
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

    std::recursive_mutex& Mutex() { return mutex_; }

    // `sql` is a string literal: its address is the cache key.
    Statement Prepare(const char* sql, HRESULT* result);
    // Runs a statement without rows.
    HRESULT Execute(const char* sql);

    HRESULT ResultOf(int sqliteCode) const;
    std::string LastMessage() const;
    sqlite3* Handle() const { return db_; }

    // Messages a contents table has just listed, kept so that opening them needs no
    // second query. Emptied by every write and when the last contents table goes.
    void KeepListed(MessageData&& message);
    // The kept message `id` (null when it is not kept), to be moved from and then
    // forgotten with DropListed before anything else is kept or forgotten.
    MessageData* FindListed(int64_t id);
    void DropListed(MessageData* message);
    void ForgetListed() { listed_.clear(); }
    void ContentsTableOpened() { ++openContentsTables_; }
    void ContentsTableClosed();

  private:
    friend class Statement;
    explicit Database(sqlite3* db) : db_(db) {}
    void GiveBack(const char* sql, sqlite3_stmt* stmt);

    sqlite3* db_;
    std::recursive_mutex mutex_;
    std::unordered_map<const char*, std::vector<sqlite3_stmt*>> idle_;
    // In listing order: a message is nearly always opened right after it was listed,
    // and is found at the end. A message listed twice is kept twice, alike.
    std::vector<MessageData> listed_;
    int openContentsTables_ = 0;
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
