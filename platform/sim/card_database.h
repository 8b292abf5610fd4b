// The connection to a device's sim.db, shared by the host's SimCard and the handset's
// SIM Manager. Not thread-safe: its owner serialises the calls.
//
// Every change appends to a change log (seq, code, announced location) in the same
// transaction, so a SIM Manager in any process can follow the changes exactly, in order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "handset/sim_card.h"

struct sqlite3;
struct sqlite3_stmt;

namespace handset::sim {

inline constexpr int kSchemaVersion = 1;

// The codes of the change log are those of the notifications.
inline constexpr int kStored = 0x104;
inline constexpr int kDeleted = 0x105;
// The location announced for a store the card placed itself.
inline constexpr int kAnyLocation = -1;

struct Change {
    int64_t seq;
    int code;
    int location; // as announced: kAnyLocation or the location
};

class CardDatabase {
  public:
    // Opens sim.db at the device root, making the card on first use. Null with a one-line
    // `error` when the file cannot be opened or is not a card of this version.
    static std::unique_ptr<CardDatabase> Open(const std::filesystem::path& deviceRoot,
                                              std::string* error, bool* created = nullptr);
    ~CardDatabase();
    CardDatabase(const CardDatabase&) = delete;
    CardDatabase& operator=(const CardDatabase&) = delete;

    std::optional<int> Locations(std::string* error);
    std::optional<int> UsedCount(std::string* error);
    // The card's number of locations and the entry at `location`, read together: the
    // phone book reads every location. The entry is absent (without error) when the
    // location is empty or not on the card.
    bool Read(int64_t location, int* locations, std::optional<SimEntry>* entry, std::string* error);
    std::optional<std::vector<SimEntry>> List(std::string* error);

    // The last seq of the change log (0 before the first change).
    std::optional<int64_t> LastChange(std::string* error);
    // Changes after `seq`, oldest first, at most `limit`.
    std::optional<std::vector<Change>> ChangesAfter(int64_t seq, int limit, std::string* error);
    // The oldest change the log still keeps (it keeps the last kKeptChanges).
    std::optional<int64_t> FirstChange(std::string* error);
    // The card's entries and locations, and the last change that made them so, in one
    // snapshot.
    bool Snapshot(std::vector<SimEntry>* entries, int* locations, int64_t* last,
                  std::string* error);

    // The writes; each is one transaction that also logs its changes, and each wakes the
    // SIM Managers of the device once it has committed.
    bool SetLocations(int locations, std::string* error);
    std::optional<std::vector<int>> StoreAll(const std::vector<NewEntry>& entries,
                                             std::string* error);
    bool Delete(int location, std::string* error);
    bool Clear(std::string* error);
    bool ReplaceAll(int locations, const std::vector<NewEntry>& entries, std::string* error);

  private:
    CardDatabase(sqlite3* db, std::filesystem::path root) : db_(db), root_(std::move(root)) {}
    bool EnsureSchema(bool* created, std::string* error);
    bool Exec(const char* sql, std::string* error);
    bool Fail(std::string* error) const;
    bool LogChange(int code, int location, std::string* error);
    // Empties every location, each deletion logged, inside the caller's transaction.
    bool RemoveAll(std::string* error);
    std::optional<int> FirstFree(int locations, std::string* error);
    bool StoreOne(const NewEntry& entry, int locations, int* stored, std::string* error);

    // The statement kept in `slot`, prepared on first use; null when it cannot be.
    sqlite3_stmt* Kept(sqlite3_stmt*& slot, const char* sql);
    // The one number a kept statement answers.
    std::optional<int64_t> Single(sqlite3_stmt*& slot, const char* sql, std::string* error);

    sqlite3* db_;
    std::filesystem::path root_;
    // LastChange runs on every idle check of the handset, the others for every location
    // the phone book reads: prepared once.
    sqlite3_stmt* lastChange_ = nullptr;
    sqlite3_stmt* locations_ = nullptr;
    sqlite3_stmt* usedCount_ = nullptr;
    sqlite3_stmt* read_ = nullptr;
};

} // namespace handset::sim
