/*
 * Keeps one SIM card's phone book in SQLite: a single card row with its size, the entries keyed by
 * location, and a log of changes that followers read by seq. A store, delete, clear or replace
 * opens a WriteTransaction, changes the entries and the log through shared helpers, commits, and
 * only then calls WakeSimManagers, so a woken reader finds the new rows. The helpers LogChange,
 * StoreOne and RemoveAll open no transaction and rely on their caller's. Failures come back as
 * false or an empty optional with the reason in *error, which must not be null. Frequent reads
 * reuse statements held by the connection; the rest prepare a Query for each call.
 */
#include "card_database.h"

#include <sqlite3.h>

#include "handset/database_file.h"
#include "handset/device_root.h"
#include "handset/utf8.h"
#include "wakeup.h"

namespace handset::sim {
namespace {

// Writers (the console, a script) hold the card only for one short transaction.
constexpr int kBusyTimeoutMs = 5000;

// The text is fetched before its byte count, because the count describes the form the value was
// last converted to. Passing the length keeps any NUL inside the text, and an SQL NULL becomes an
// empty string.
std::string ColumnString(sqlite3_stmt* stmt, int column) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

// A prepared statement, finalised when it goes.
class Query {
  public:
    // A failed prepare leaves stmt_ null and is not reported here. Step then answers SQLITE_ERROR,
    // so callers need to check only the result of Step.
    Query(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Query() { sqlite3_finalize(stmt_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    // Parameters count from 1, while the columns read by Int and Text count from 0.
    Query& Bind(int index, int64_t value) {
        sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may go away before Step runs.
    Query& Bind(int index, const std::string& text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) const { return ColumnString(stmt_, column); }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The CHECK holds the card table to one row, which is why the queries below can ask for id = 1. An
// INTEGER PRIMARY KEY is the rowid itself, so a location can hold one entry at most and a lookup
// by location needs no further index.
constexpr const char* kCreateSchema[] = {
    "CREATE TABLE card(id INTEGER PRIMARY KEY CHECK(id = 1),"
    " locations INTEGER NOT NULL)",
    "INSERT INTO card(id, locations) VALUES(1, 250)",
    "CREATE TABLE entries(location INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL, number TEXT NOT NULL)",
    // seq is never reused, so a follower's position stays meaningful after trimming.
    "CREATE TABLE changes(seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " code INTEGER NOT NULL, location INTEGER NOT NULL)",
    "PRAGMA user_version = 1",
};
// The SQL text repeats these two constants as plain digits; changing one side alone stops the
// build here.
static_assert(kDefaultLocations == 250 && kSchemaVersion == 1, "the schema above says so");

} // namespace

// Returns the first problem found, or an empty string when the entry can be stored. The name is
// checked before the number, and an empty name is accepted while an empty number is not.
std::string EntryProblem(const NewEntry& entry) {
    const std::pair<const char*, const std::string*> fields[] = {{"name", &entry.name},
                                                                 {"number", &entry.number}};
    for (const auto& [what, text] : fields) {
        std::optional<std::u16string> wide = utf8::StrictUtf16FromUtf8(*text);
        if (!wide) {
            return std::string("the ") + what + " is not valid UTF-8";
        }
        // The length is counted in UTF-16 units, not bytes or code points: an accented letter such
        // as U+00E9 counts one although it takes two bytes in UTF-8, and an emoji beyond U+FFFF
        // counts two.
        if (wide->size() > kMaxFieldLength) {
            return std::string("the ") + what + " is longer than " +
                   std::to_string(kMaxFieldLength) + " characters";
        }
        // Tab and line breaks fall under 0x20, so a field is always a single line.
        for (char16_t unit : *wide) {
            if (unit < 0x20 || unit == 0x7F) {
                return std::string("the ") + what + " holds a control character";
            }
        }
    }
    if (entry.number.empty()) {
        return "the number is empty";
    }
    return {};
}

std::unique_ptr<CardDatabase> CardDatabase::Open(const std::filesystem::path& deviceRoot,
                                                 std::string* error, bool* created) {
    // Made for the user alone, and never reached through a link.
    const std::optional<std::filesystem::path> own =
        handset::device::DeviceDatabaseFile(deviceRoot, "sim.db", error);
    if (!own) {
        return nullptr;
    }
    const std::filesystem::path& file = *own;
    sqlite3* handle = nullptr;
    int rc = OpenDatabaseFile(file, kBusyTimeoutMs, &handle);
    // SQLite yields no handle only when it cannot allocate one. Other failures still give a
    // handle, which carries the message and has to be closed.
    if (handle == nullptr) {
        *error = "sim.db: out of memory";
        return nullptr;
    }
    // The object takes the handle before rc is looked at, so each return below closes it. The
    // error text is copied while the handle is still open.
    std::unique_ptr<CardDatabase> db(new CardDatabase(handle, deviceRoot));
    if (rc != SQLITE_OK) {
        *error = file.string() + ": " + sqlite3_errmsg(handle);
        return nullptr;
    }
    bool made = false;
    // EnsureSchema puts its reason in *error, and the file's path is then set in front of it.
    if (!db->EnsureSchema(&made, error)) {
        *error = file.string() + ": " + *error;
        return nullptr;
    }
    if (created != nullptr) {
        *created = made;
    }
    return db;
}

CardDatabase::~CardDatabase() {
    // Statements go before the connection: sqlite3_close_v2 would otherwise keep the database open
    // until the last of them was finalised. A slot that was never used is null, which
    // sqlite3_finalize accepts.
    for (sqlite3_stmt* kept : {lastChange_, locations_, usedCount_, read_}) {
        sqlite3_finalize(kept);
    }
    sqlite3_close_v2(db_);
}

// Takes the message of the latest SQLite call on this connection, so it has to run before any
// other call, a reset included. It returns false so that callers can write "|| Fail(error)"; in a
// return statement it runs before the local Query and transaction objects are destroyed.
bool CardDatabase::Fail(std::string* error) const {
    *error = sqlite3_errmsg(db_);
    return false;
}

bool CardDatabase::Exec(const char* sql, std::string* error) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail(error);
}

bool CardDatabase::EnsureSchema(bool* created, std::string* error) {
    // These names are the tables that kCreateSchema makes; nothing ties the two lists together at
    // compile time.
    static const DatabaseKind kCard{"SIM card",
                                    kSchemaVersion,
                                    {"card", "changes", "entries"},
                                    {std::begin(kCreateSchema), std::end(kCreateSchema)}};
    return PrepareDeviceDatabase(db_, kCard, kBusyTimeoutMs, created, error);
}

// The SQL is looked at only while the slot is empty, so a slot must be used with one text
// throughout. A failed prepare leaves the slot null, and the next call tries again.
sqlite3_stmt* CardDatabase::Kept(sqlite3_stmt*& slot, const char* sql) {
    if (slot == nullptr) {
        sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr);
    }
    return slot;
}

// Serves queries that answer one row with one integer. No row at all counts as a failure, just
// like an SQL error.
std::optional<int64_t> CardDatabase::Single(sqlite3_stmt*& slot, const char* sql,
                                            std::string* error) {
    sqlite3_stmt* stmt = Kept(slot, sql);
    std::optional<int64_t> value;
    if (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
        value = sqlite3_column_int64(stmt, 0);
    } else {
        Fail(error);
    }
    // The value and the message are already copied. Without the reset the statement would hold its
    // read open, and the next call would step past the row instead of running the query afresh.
    if (stmt != nullptr) {
        sqlite3_reset(stmt);
    }
    return value;
}

std::optional<int> CardDatabase::Locations(std::string* error) {
    auto locations = Single(locations_, "SELECT locations FROM card WHERE id = 1", error);
    return locations ? std::optional<int>(static_cast<int>(*locations)) : std::nullopt;
}

std::optional<int> CardDatabase::UsedCount(std::string* error) {
    auto used = Single(usedCount_, "SELECT count(*) FROM entries", error);
    return used ? std::optional<int>(static_cast<int>(*used)) : std::nullopt;
}

// One statement answers both questions, so no write can fall between them. The join starts from
// the card row, so a row comes back even for an empty location: with 250 locations and nothing at
// 7, reading 7 gives 250 and no entry.
bool CardDatabase::Read(int64_t location, int* locations, std::optional<SimEntry>* entry,
                        std::string* error) {
    sqlite3_stmt* stmt = Kept(read_, "SELECT c.locations, e.name, e.number FROM card c"
                                     " LEFT JOIN entries e ON e.location = ?1 WHERE c.id = 1");
    if (stmt == nullptr) {
        return Fail(error);
    }
    sqlite3_bind_int64(stmt, 1, location);
    bool read = sqlite3_step(stmt) == SQLITE_ROW || Fail(error);
    if (read) {
        *locations = sqlite3_column_int(stmt, 0);
        // The name column is NOT NULL, so a null here can only mean that the join found no entry.
        // A stored empty name is still an entry.
        if (sqlite3_column_type(stmt, 1) == SQLITE_NULL) {
            entry->reset();
        } else {
            *entry =
                SimEntry{static_cast<int>(location), ColumnString(stmt, 1), ColumnString(stmt, 2)};
        }
    }
    // Also needed on failure: SQLite refuses to bind a new location to a statement that has been
    // stepped and not reset.
    sqlite3_reset(stmt);
    return read;
}

std::optional<std::vector<SimEntry>> CardDatabase::List(std::string* error) {
    Query query(db_, "SELECT location, name, number FROM entries ORDER BY location");
    std::vector<SimEntry> entries;
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) {
        entries.push_back(SimEntry{static_cast<int>(query.Int(0)), query.Text(1), query.Text(2)});
    }
    // The loop ends on an error as well as at the last row. Only SQLITE_DONE proves the list
    // complete, so a partial one is dropped.
    if (rc != SQLITE_DONE) {
        Fail(error);
        return std::nullopt;
    }
    return entries;
}

std::optional<int64_t> CardDatabase::LastChange(std::string* error) {
    // An aggregate returns one row even from an empty table, which Single needs; coalesce turns
    // its null into 0.
    return Single(lastChange_, "SELECT coalesce(max(seq), 0) FROM changes", error);
}

// The position is exclusive, so a follower passes the last seq it has handled. With 4 to 9 in the
// log, asking after 6 with limit 2 gives 7 and 8, and asking after 8 gives 9. When FirstChange is
// above the follower's position plus one, the changes between have been trimmed.
std::optional<std::vector<Change>> CardDatabase::ChangesAfter(int64_t seq, int limit,
                                                              std::string* error) {
    Query query(db_, "SELECT seq, code, location FROM changes WHERE seq > ?1"
                     " ORDER BY seq LIMIT ?2");
    query.Bind(1, seq).Bind(2, limit);
    std::vector<Change> changes;
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) {
        changes.push_back(
            Change{query.Int(0), static_cast<int>(query.Int(1)), static_cast<int>(query.Int(2))});
    }
    if (rc != SQLITE_DONE) {
        Fail(error);
        return std::nullopt;
    }
    return changes;
}

std::optional<int64_t> CardDatabase::FirstChange(std::string* error) {
    Query query(db_, "SELECT coalesce(min(seq), 0) FROM changes");
    if (query.Step() != SQLITE_ROW) {
        Fail(error);
        return std::nullopt;
    }
    return query.Int(0);
}

// A follower can load the entries and then go on with ChangesAfter(*last), neither missing a
// change nor applying one twice. The outputs are written only when all three reads succeed.
bool CardDatabase::Snapshot(std::vector<SimEntry>* entries, int* locations, int64_t* last,
                            std::string* error) {
    // A plain BEGIN takes no snapshot yet. The first SELECT, in Locations, fixes the state that
    // the next two reads also see.
    if (!Exec("BEGIN", error)) {
        return false;
    }
    // Each read runs only if the one before it succeeded, so the first error text survives and a
    // present head implies the other two.
    std::optional<int> count = Locations(error);
    std::optional<std::vector<SimEntry>> listed = count ? List(error) : std::nullopt;
    std::optional<int64_t> head = listed ? LastChange(error) : std::nullopt;
    // Runs after a failed read too, since a transaction left open would make the next BEGIN fail.
    // There is nothing written to lose.
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (!head) {
        return false;
    }
    *entries = std::move(*listed);
    *locations = *count;
    *last = *head;
    return true;
}

// Belongs inside the transaction that changes the entry, so that entry and log row are committed
// together.
bool CardDatabase::LogChange(int code, int location, std::string* error) {
    Query insert(db_, "INSERT INTO changes(code, location) VALUES(?1, ?2)");
    insert.Bind(1, code).Bind(2, location);
    if (insert.Step() != SQLITE_DONE) {
        return Fail(error);
    }
    Query trim(db_, "DELETE FROM changes WHERE seq <= ?1");
    // The rowid just inserted is the new seq. If kKeptChanges were 100, adding seq 350 would
    // delete up to 250 and leave 251 to 350; while the log is short the bound is zero or less and
    // nothing goes.
    trim.Bind(1, sqlite3_last_insert_rowid(db_) - kKeptChanges);
    return trim.Step() == SQLITE_DONE || Fail(error);
}

// Returns the lowest free location, 0 when the card is full, and an empty optional when the query
// fails. With 1, 2 and 4 taken the candidates are 3 and 5, so 3 is chosen.
std::optional<int> CardDatabase::FirstFree(int locations, std::string* error) {
    // The first location not taken: 1, or the one after a taken location whose
    // successor is free.
    Query query(db_, "SELECT min(free) FROM ("
                     " SELECT 1 AS free WHERE NOT EXISTS (SELECT 1 FROM entries WHERE location = 1)"
                     " UNION ALL"
                     " SELECT e.location + 1 FROM entries e WHERE NOT EXISTS"
                     "  (SELECT 1 FROM entries n WHERE n.location = e.location + 1))");
    if (query.Step() != SQLITE_ROW) {
        Fail(error);
        return std::nullopt;
    }
    const int64_t free = query.Int(0);
    // The query knows nothing of the card's size: with 1 to 250 all taken it answers 251, which a
    // card of 250 turns into 0.
    return free >= 1 && free <= locations ? static_cast<int>(free) : 0;
}

// Checks and writes one entry inside the caller's transaction. The caller passes the size, which
// lets ReplaceAll apply its new one.
bool CardDatabase::StoreOne(const NewEntry& entry, int locations, int* stored, std::string* error) {
    if (std::string problem = EntryProblem(entry); !problem.empty()) {
        *error = problem;
        return false;
    }
    int location;
    // A location that was asked for may already be taken; its entry is then overwritten. Without
    // one, the card picks a free location and overwrites nothing.
    if (entry.location) {
        location = *entry.location;
        if (location < 1 || location > locations) {
            *error = "location " + std::to_string(location) + " is not on the card (1 to " +
                     std::to_string(locations) + ")";
            return false;
        }
    } else {
        std::optional<int> free = FirstFree(locations, error);
        if (!free) {
            return false;
        }
        if (*free == 0) {
            *error = "the SIM card is full (" + std::to_string(locations) + " locations)";
            return false;
        }
        location = *free;
    }
    Query upsert(db_, "INSERT INTO entries(location, name, number) VALUES(?1, ?2, ?3)"
                      " ON CONFLICT(location) DO UPDATE SET name = ?2, number = ?3");
    upsert.Bind(1, location).Bind(2, entry.name).Bind(3, entry.number);
    if (upsert.Step() != SQLITE_DONE) {
        return Fail(error);
    }
    *stored = location;
    // The log and the caller learn different things: an entry the card placed at 3 is logged with
    // kAnyLocation, while *stored says 3.
    return LogChange(kStored, entry.location ? location : kAnyLocation, error);
}

// Stores the whole batch or nothing: any failure returns before Commit. The result holds one
// location per entry, in the order given.
std::optional<std::vector<int>> CardDatabase::StoreAll(const std::vector<NewEntry>& entries,
                                                       std::string* error) {
    WriteTransaction transaction(db_);
    if (!transaction.Begin()) {
        Fail(error);
        return std::nullopt;
    }
    // Read inside the transaction, so the size checked against each entry is the one in force when
    // the batch commits.
    std::optional<int> locations = Locations(error);
    if (!locations) {
        return std::nullopt;
    }
    std::vector<int> stored;
    // Each store sees the ones before it: with only location 1 taken, two entries without a
    // location go to 2 and 3.
    for (const NewEntry& entry : entries) {
        int location = 0;
        if (!StoreOne(entry, *locations, &location, error)) {
            return std::nullopt;
        }
        stored.push_back(location);
    }
    if (!transaction.Commit()) {
        Fail(error);
        return std::nullopt;
    }
    WakeSimManagers(root_);
    return stored;
}

bool CardDatabase::Delete(int location, std::string* error) {
    WriteTransaction transaction(db_);
    if (!transaction.Begin()) {
        return Fail(error);
    }
    Query remove(db_, "DELETE FROM entries WHERE location = ?1");
    remove.Bind(1, location);
    if (remove.Step() != SQLITE_DONE) {
        return Fail(error);
    }
    // Has to be read before LogChange, whose own insert and trim would replace the count. A
    // location outside the card also ends here, and nothing is logged.
    if (sqlite3_changes(db_) == 0) {
        *error = "location " + std::to_string(location) + " holds no entry";
        return false;
    }
    if (!LogChange(kDeleted, location, error)) {
        return false;
    }
    if (!transaction.Commit()) {
        return Fail(error);
    }
    WakeSimManagers(root_);
    return true;
}

// The entries are listed first because the log needs a row for each location, which a single
// DELETE would not report. The transaction keeps the list equal to what is then deleted; an empty
// card logs nothing.
bool CardDatabase::RemoveAll(std::string* error) {
    std::optional<std::vector<SimEntry>> entries = List(error);
    if (!entries) {
        return false;
    }
    for (const SimEntry& entry : *entries) {
        if (!LogChange(kDeleted, entry.location, error)) {
            return false;
        }
    }
    return Exec("DELETE FROM entries", error);
}

// Removes the entries but leaves the number of locations as it is.
bool CardDatabase::Clear(std::string* error) {
    WriteTransaction transaction(db_);
    if (!transaction.Begin()) {
        return Fail(error);
    }
    if (!RemoveAll(error)) {
        return false;
    }
    if (!transaction.Commit()) {
        return Fail(error);
    }
    WakeSimManagers(root_);
    return true;
}

bool CardDatabase::ReplaceAll(int locations, const std::vector<NewEntry>& entries,
                              std::string* error) {
    if (locations < 1 || locations > kMaxLocations) {
        *error = "a SIM card has 1 to " + std::to_string(kMaxLocations) + " locations, not " +
                 std::to_string(locations);
        return false;
    }
    WriteTransaction transaction(db_);
    if (!transaction.Begin()) {
        return Fail(error);
    }
    // Old entries go before the size changes, so a card cut from 250 to 10 cannot keep one at 200.
    // Followers read the deletions first and the stores after them.
    if (!RemoveAll(error)) {
        return false;
    }
    Query update(db_, "UPDATE card SET locations = ?1 WHERE id = 1");
    update.Bind(1, locations);
    if (update.Step() != SQLITE_DONE) {
        return Fail(error);
    }
    // One unusable entry returns before Commit, which leaves the old entries and the old size in
    // place.
    for (const NewEntry& entry : entries) {
        int stored = 0;
        if (!StoreOne(entry, locations, &stored, error)) {
            return false;
        }
    }
    if (!transaction.Commit()) {
        return Fail(error);
    }
    WakeSimManagers(root_);
    return true;
}

// Growing always fits, but shrinking is refused while an entry would be cut off. With entries at 5
// and 30, 30 locations are accepted and 20 are not.
bool CardDatabase::SetLocations(int locations, std::string* error) {
    if (locations < 1 || locations > kMaxLocations) {
        *error = "a SIM card has 1 to " + std::to_string(kMaxLocations) + " locations";
        return false;
    }
    WriteTransaction transaction(db_);
    if (!transaction.Begin()) {
        return Fail(error);
    }
    // Counted in the same transaction as the update, so no other writer can store beyond the new
    // end in between.
    Query beyond(db_, "SELECT count(*) FROM entries WHERE location > ?1");
    beyond.Bind(1, locations);
    if (beyond.Step() != SQLITE_ROW) {
        return Fail(error);
    }
    if (beyond.Int(0) != 0) {
        *error = std::to_string(beyond.Int(0)) + " entries lie beyond location " +
                 std::to_string(locations);
        return false;
    }
    Query update(db_, "UPDATE card SET locations = ?1 WHERE id = 1");
    update.Bind(1, locations);
    if (update.Step() != SQLITE_DONE) {
        return Fail(error);
    }
    return transaction.Commit() || Fail(error);
}

} // namespace handset::sim
