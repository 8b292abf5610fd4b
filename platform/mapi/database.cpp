#include "database.h"

#include <cemapi.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "handset/database_file.h"
#include "handset/device_root.h"
#include "listed_row.h"
#include "schema.h"
#include "text.h"
#include "widen.h"

namespace handset::mapi {
namespace {

// A writer elsewhere (the device console) holds the lock only briefly; a store locked
// for longer than this is reported as busy rather than hanging the handset.
constexpr int kBusyTimeoutMs = 250;

struct Pool {
    std::mutex lock;
    std::map<std::filesystem::path, std::shared_ptr<Database>> open;
    // The file asked for last, spelled as it was: every logon of a device asks for the same.
    std::string lastFile;
    std::shared_ptr<Database> last;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

} // namespace

// ---- ConnectionLock -----------------------------------------------------------------

void ConnectionLock::Wait() {
    // Marked as waited for, then woken by the unlock that finds the mark.
    while (state_.exchange(2, std::memory_order_acquire) != 0) {
        state_.wait(2, std::memory_order_relaxed);
    }
}

// ---- Statement ----------------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept
    : owner_(other.owner_), sql_(other.sql_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        GiveBack();
        owner_ = other.owner_;
        sql_ = other.sql_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    GiveBack();
}

void Statement::GiveBack() {
    if (stmt_ != nullptr) {
        owner_->GiveBack(sql_, stmt_);
        stmt_ = nullptr;
    }
}

void Statement::Bind(int index, int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
}

void Statement::Bind(int index, std::u16string_view text) {
    // SQLite would store half of a surrogate pair as bytes that are no UTF-8; every
    // text in the store is valid, an unpaired half stored as U+FFFD.
    Bind(index, std::string_view(Utf8FromUtf16(text)));
}

void Statement::Bind(int index, std::string_view text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::BindNull(int index) {
    sqlite3_bind_null(stmt_, index);
}

namespace {

// The column's text, whose UTF-8 is `bytes`: ASCII widened directly; anything else takes
// SQLite's own road, so that every text reads back exactly as it did.
std::u16string Widened(sqlite3_stmt* stmt, int column, const unsigned char* bytes) {
    const size_t length = static_cast<size_t>(sqlite3_column_bytes(stmt, column));
    std::u16string text(length, u'\0');
    if (WidenAscii(bytes, length, text.data())) {
        return text;
    }
    auto* wide = static_cast<const char16_t*>(sqlite3_column_text16(stmt, column));
    if (wide == nullptr) {
        return {};
    }
    return std::u16string(wide, static_cast<size_t>(sqlite3_column_bytes16(stmt, column)) / 2);
}

} // namespace

std::u16string Statement::Text16(int column) const {
    auto* bytes = sqlite3_column_text(stmt_, column);
    return bytes == nullptr ? std::u16string() : Widened(stmt_, column, bytes);
}

const char16_t* Statement::Utf16(int column, size_t* units) const {
    sqlite3_value* value = sqlite3_column_value(stmt_, column);
    auto* wide = static_cast<const char16_t*>(sqlite3_value_text16(value));
    *units = wide == nullptr ? 0 : static_cast<size_t>(sqlite3_value_bytes16(value)) / 2;
    return wide;
}

std::string Statement::Text(int column) const {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text == nullptr) {
        return {};
    }
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::u16string> Statement::OptionalText16(int column) const {
    // NULL has no text, while every stored text (even an empty one) has.
    auto* bytes = sqlite3_column_text(stmt_, column);
    if (bytes == nullptr) {
        return IsNull(column) ? std::nullopt : std::optional<std::u16string>(std::u16string());
    }
    return Widened(stmt_, column, bytes);
}

std::optional<std::string> Statement::OptionalText(int column) const {
    if (IsNull(column)) {
        return std::nullopt;
    }
    return Text(column);
}

// ---- Database -----------------------------------------------------------------------

std::shared_ptr<Database> Database::Open(const std::filesystem::path& file, HRESULT* result,
                                         std::string* error, bool* created) {
    Pool& pool = ThePool();
    std::lock_guard guard(pool.lock);
    if (created != nullptr) {
        *created = false;
    }
    if (pool.last != nullptr && file.native() == pool.lastFile) {
        *result = S_OK;
        return pool.last;
    }
    // Keyed by the path as given: no file system call on the way to a session. Two
    // spellings of one file get two connections, which SQLite keeps consistent.
    std::filesystem::path key = file.lexically_normal();
    std::shared_ptr<Database> db;
    if (auto it = pool.open.find(key); it != pool.open.end()) {
        *result = S_OK;
        db = it->second;
    } else {
        db = Connect(file, true, result, error, created);
        if (db == nullptr) {
            return nullptr;
        }
        pool.open.emplace(key, db);
    }
    pool.lastFile = file.native();
    pool.last = db;
    return db;
}

std::shared_ptr<Database> Database::Connect(const std::filesystem::path& file, bool create,
                                            HRESULT* result, std::string* error, bool* created) {
    if (created != nullptr) {
        *created = false;
    }
    // Made for the user alone, and never reached through a link.
    if (create &&
        !device::DeviceDatabaseFile(file.parent_path(), file.filename().string(), error)) {
        *result = MAPI_E_DISK_ERROR;
        return nullptr;
    }
    sqlite3* handle = nullptr;
    int rc = OpenDatabaseFile(file, kBusyTimeoutMs, &handle);
    if (handle == nullptr) {
        *result = MAPI_E_NOT_ENOUGH_MEMORY;
        *error = "store.db: out of memory";
        return nullptr;
    }
    std::shared_ptr<Database> db(new Database(handle));
    if (rc != SQLITE_OK) {
        *result = db->ResultOf(rc);
        *error = file.string() + ": " + db->LastMessage();
        return nullptr;
    }
    bool made = false;
    std::string why;
    // Processes opening a new device at once wait for each other.
    RetryWhileBusy(kBusyTimeoutMs, [&] {
        *result = EnsureSchema(*db, &made, &why);
        return *result == MAPI_E_BUSY;
    });
    if (created != nullptr) {
        *created = made;
    }
    if (FAILED(*result)) {
        *error = file.string() + ": " + why;
        return nullptr;
    }
    return db;
}

Database::~Database() {
    for (auto& [sql, statements] : idle_) {
        for (sqlite3_stmt* stmt : statements) {
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close_v2(db_);
}

Statement Database::Prepare(const char* sql, HRESULT* result) {
    auto it = idle_.find(sql);
    if (it != idle_.end() && !it->second.empty()) {
        sqlite3_stmt* stmt = it->second.back();
        it->second.pop_back();
        *result = S_OK;
        return Statement(this, sql, stmt);
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        *result = ResultOf(rc);
        return Statement();
    }
    *result = S_OK;
    return Statement(this, sql, stmt);
}

void Database::GiveBack(const char* sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    idle_[sql].push_back(stmt);
}

HRESULT Database::Execute(const char* sql) {
    HRESULT hr;
    Statement statement = Prepare(sql, &hr);
    if (FAILED(hr)) {
        return hr;
    }
    int rc = statement.Step();
    while (rc == SQLITE_ROW) {
        rc = statement.Step();
    }
    return rc == SQLITE_DONE ? S_OK : ResultOf(rc);
}

HRESULT Database::ResultOf(int sqliteCode) const {
    switch (sqliteCode & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return S_OK;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return MAPI_E_BUSY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return MAPI_E_CORRUPT_DATA;
    case SQLITE_NOMEM: return MAPI_E_NOT_ENOUGH_MEMORY;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PERM: return MAPI_E_DISK_ERROR;
    default: return MAPI_E_CALL_FAILED;
    }
}

std::string Database::LastMessage() const {
    return sqlite3_errmsg(db_);
}

const std::vector<StoreRecord>* Database::KeptStores() {
    if (!keptStores_) {
        return nullptr;
    }
    // Inside a transaction of this connection the stores may have changed uncommitted.
    const bool outside = sqlite3_get_autocommit(db_) != 0;
    std::optional<CommitMark> now = outside ? LookAtCommits() : std::nullopt;
    if (now && keptStoresMark_ && *now == *keptStoresMark_) {
        return &*keptStores_; // nothing was committed since they were read
    }
    // The pragma's read transaction, which began after `now`, brings the file's version
    // up to date.
    HRESULT hr;
    Statement look = Prepare("PRAGMA data_version", &hr);
    uint32_t version = SUCCEEDED(hr) && look.Step() == SQLITE_ROW ? DataVersion() : 0;
    if (version == 0 || version != keptStoresVersion_) {
        keptStores_.reset();
        keptStoresMark_.reset();
        return nullptr;
    }
    if (outside) {
        keptStoresMark_ = now;
    }
    return &*keptStores_;
}

void Database::KeepStores(std::vector<StoreRecord> stores, uint32_t version,
                          std::optional<CommitMark> before) {
    // What a transaction not yet committed reads may be rolled back.
    if (version != 0 && sqlite3_get_autocommit(db_)) {
        keptStores_ = std::move(stores);
        keptStoresVersion_ = version;
        keptStoresMark_ = before;
    }
}

uint32_t Database::DataVersion() const {
    unsigned int version = 0;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK) {
        return 0;
    }
    return version;
}

void Database::ListingOpened(ListedRow* listing) {
    listings_.push_back(listing);
}

void Database::ListingClosed(ListedRow* listing) {
    listings_.erase(std::find(listings_.begin(), listings_.end(), listing));
}

ListedRow* Database::FindListed(int64_t id) const {
    for (ListedRow* listing : listings_) {
        if (id != 0 && listing->ListedId() == id) {
            return listing;
        }
    }
    return nullptr;
}

void Database::ForgetListed() {
    for (ListedRow* listing : listings_) {
        listing->Leave();
    }
}

// ---- Transaction --------------------------------------------------------------------

Transaction::~Transaction() {
    if (active_) {
        sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        db_.ForgetListed();
    }
}

HRESULT Transaction::Begin() {
    if (!sqlite3_get_autocommit(db_.Handle())) {
        return S_OK; // joins the transaction already open
    }
    HRESULT hr = db_.Execute("BEGIN IMMEDIATE");
    active_ = SUCCEEDED(hr);
    return hr;
}

HRESULT Transaction::Commit() {
    if (!active_) {
        return S_OK;
    }
    HRESULT hr = db_.Execute("COMMIT");
    if (SUCCEEDED(hr)) {
        active_ = false;
    }
    return hr;
}

} // namespace handset::mapi
