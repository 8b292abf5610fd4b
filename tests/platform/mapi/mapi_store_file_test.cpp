// store.db itself: made on first use, and a damaged, foreign or locked file is an
// error result, never a crash.
#include <cemapi.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "mapi_test_device.h"

using handset::mapi::LiveInterfaces;

namespace {

// Logs on and reads the stores table; the first failure's result, or S_OK.
HRESULT LogOnAndListStores() {
    // A failure here returns at once, since only a successful initialise has to be paired with
    // MAPIUninitialize.
    HRESULT hr = MAPIInitialize(nullptr);
    if (FAILED(hr)) {
        return hr;
    }
    IMAPISession* session = nullptr;
    hr = MAPILogonEx(0, nullptr, nullptr, MAPI_ALLOW_OTHERS, &session);
    if (SUCCEEDED(hr)) {
        IMAPITable* stores = nullptr;
        hr = session->GetMsgStoresTable(MAPI_UNICODE, &stores);
        if (SUCCEEDED(hr)) {
            LPSRowSet rows = nullptr;
            // Fetches a row as well, so a store that opens but cannot be read also counts as a
            // failure.
            hr = stores->QueryRows(1, 0, &rows);
            FreeProws(rows);
            stores->Release();
        }
        session->Release();
    }
    // Runs on success and failure alike after the session is released, and leaves hr as the step
    // above set it.
    MAPIUninitialize();
    return hr;
}

// Replaces the whole file. The string is written by its length and in binary mode, so zero bytes
// inside it reach the file too.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Gives the first column of the first row as text, or "" when the statement does not compile or
// has no row. It uses a connection of its own, so it sees what is really in the database rather
// than what the store object holds.
std::string Query(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        // Copied into the string now, because SQLite's text is gone once the statement is
        // finalized.
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

// The steps of the plan SQLite makes for `sql`, joined with "; ".
std::string QueryPlan(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    std::string plan;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Column 3 of EXPLAIN QUERY PLAN is the readable description of the step, which names
            // the index used.
            plan += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
            plan += "; ";
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return plan;
}

TEST(MapiStoreFile, IsMadeOnFirstLogonWithWalAndAVersion) {
    TestDevice device;
    // Making the device does not make store.db, so the file found below comes from the logon.
    ASSERT_FALSE(std::filesystem::exists(device.StoreFile()));
    EXPECT_EQ(LogOnAndListStores(), S_OK);
    // WAL mode is stored in the file itself, which is why this new connection can see it.
    EXPECT_EQ(Query(device.StoreFile(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(Query(device.StoreFile(), "PRAGMA user_version"), "2");
    EXPECT_EQ(Query(device.StoreFile(), "SELECT group_concat(display_name, ',') FROM stores"),
              "Mail,SMS");
}

TEST(MapiStoreFile, TheFolderListingWalksTheDeliveryIndex) {
    TestDevice device;
    device.Store();
    std::string plan = QueryPlan(device.StoreFile(), "SELECT id FROM messages WHERE folder_id = 1"
                                                     " ORDER BY delivery_time DESC, id DESC");
    // The index must be used for the order as well as for the search: SQLite reports a TEMP B-TREE
    // when it has to sort the rows itself.
    EXPECT_NE(plan.find("messages_by_folder_delivery"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

TEST(MapiStoreFile, TheRecipientsOfAListingAreReadFromTheirIndexAlone) {
    TestDevice device;
    device.Store();
    std::string plan = QueryPlan(
        device.StoreFile(),
        "SELECT m.id, r.display_name, r.address, r.address_type, r.recipient_type"
        " FROM messages m LEFT JOIN recipients r ON r.message_id = m.id WHERE m.folder_id = 2"
        " ORDER BY m.delivery_time DESC, m.id DESC, r.position");
    // COVERING means the recipient columns all come from the index, with no lookup in the table.
    // Dropping one of them from the index would break this, even though the query would still give
    // the right rows.
    EXPECT_NE(plan.find("COVERING INDEX recipients_of_message"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

TEST(MapiStoreFile, AStoreOfTheFirstVersionIsBroughtUpToDateAndKeepsItsMessages) {
    using handset::mapi::Folder;
    std::filesystem::path old;
    {
        // The first device lives only in this block, so the copy is put in the temporary
        // directory, outside it.
        TestDevice first;
        handset::mapi::StoredMessage draft;
        draft.subject = "kept";
        draft.modificationTime = 5;
        draft.recipients = {{"Ann", "+15550101"}, {"Bob", "+15550102"}};
        first.Deliver(Folder::Drafts, draft);
        // The same store as the first version made it: its index of recipients, version 1.
        old = std::filesystem::temp_directory_path() / ("vantorel-v1-" + std::to_string(getpid()));
        // VACUUM INTO refuses a file that already has content, so one left by an earlier run with
        // the same process id has to go.
        std::filesystem::remove(old);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(first.StoreFile().c_str(), &db), SQLITE_OK);
        // Writes the complete database to a single file, including changes still in the
        // write-ahead log, which copying store.db alone could miss.
        std::string copy = "VACUUM INTO '" + old.string() + "'";
        ASSERT_EQ(sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        ASSERT_EQ(sqlite3_open(old.c_str(), &db), SQLITE_OK);
        // Turns the copy into a version 1 store: the newer index is replaced by the older one and
        // the version number is set back.
        ASSERT_EQ(
            sqlite3_exec(db,
                         "DROP INDEX recipients_of_message;"
                         " CREATE INDEX recipients_by_message ON recipients(message_id, position);"
                         " PRAGMA user_version = 1",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    TestDevice device;
    // The old file is put in place before anything opens this device's store.
    std::filesystem::rename(old, device.StoreFile());
    // Listing the drafts opens the store and so brings it up to date; the checks after it look at
    // both the messages and the file.
    std::vector<handset::mapi::StoredMessage> drafts = device.List(Folder::Drafts);
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0].subject, "kept");
    ASSERT_EQ(drafts[0].recipients.size(), 2u);
    EXPECT_EQ(drafts[0].recipients[1].address, "+15550102");
    EXPECT_EQ(Query(device.StoreFile(), "PRAGMA user_version"), "2");
    // Lists all indexes on the table, so it would also show the old index if that had been left
    // beside the new one.
    EXPECT_EQ(Query(device.StoreFile(), "SELECT group_concat(name) FROM sqlite_master"
                                        " WHERE type = 'index' AND tbl_name = 'recipients'"),
              "recipients_of_message");
}

// Reads the file whole and unchanged, for comparing it before and after an attempt to open it.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MapiStoreFile, DamagedOrForeignFilesFailTheLogon) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string header = "SQLite format 3";
    // SQLite's file header is 16 bytes: the 15 characters above and a zero byte, which is added
    // separately because a string made from a literal stops before it.
    header.push_back('\0');
    const Case cases[] = {
        {"text", "these are not the messages you are looking for\n"},
        {"a database header over garbage", header + std::string(4096, '\x5A')},
        {"zeros", std::string(8192, '\0') + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDevice device;
        WriteFile(device.StoreFile(), c.bytes);
        std::string error;
        // Opened directly first, for the wording of the error, and then through the logon, for the
        // result code.
        EXPECT_EQ(handset::mapi::MessageStore::Open(device.Root(), &error), nullptr);
        EXPECT_NE(error.find("not a message store ("), std::string::npos) << error;
        EXPECT_NE(error.find("it was left unchanged"), std::string::npos) << error;
        HRESULT hr = LogOnAndListStores();
        // Any failing result will do for these damaged files; the foreign databases further down
        // must give MAPI_E_CORRUPT_DATA.
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
        EXPECT_EQ(LiveInterfaces(), 0u);
        // Compared inside EXPECT_TRUE, so that a mismatch does not print thousands of raw bytes.
        EXPECT_TRUE(ReadBytes(device.StoreFile()) == c.bytes) << "the file was written to";
    }
}

std::vector<std::string> NamesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order, so the names are sorted before two listings are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

struct ForeignCase {
    const char* name;
    const char* sql; // makes the other program's database
    // A part of the error text that must appear, not always the whole message.
    const char* found;
};

// GoogleTest finds this by its name and prints the case with it; otherwise it would show the
// struct's raw bytes.
void PrintTo(const ForeignCase& c, std::ostream* out) {
    *out << c.name;
}

class MapiForeignStoreFile : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(MapiForeignStoreFile, IsRefusedUnchangedSayingWhatWasFound) {
    const ForeignCase& c = GetParam();
    TestDevice device;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(device.StoreFile().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
    // Closing the last connection moves a write-ahead log into the database and removes its side
    // files, so the bytes and names taken next are complete, in the WAL case too.
    sqlite3_close(other);
    const std::string before = ReadBytes(device.StoreFile());
    const std::vector<std::string> names = NamesIn(device.Root());

    std::string error;
    EXPECT_EQ(handset::mapi::MessageStore::Open(device.Root(), &error), nullptr);
    EXPECT_NE(error.find(c.found), std::string::npos) << error;
    EXPECT_EQ(LogOnAndListStores(), MAPI_E_CORRUPT_DATA);
    EXPECT_EQ(LiveInterfaces(), 0u);
    EXPECT_TRUE(ReadBytes(device.StoreFile()) == before) << "the file was written to";
    // Comparing the names also catches new files beside store.db, such as a "-wal" or "-shm" left
    // by the refused attempt.
    EXPECT_EQ(NamesIn(device.Root()), names);
}

// Each case tells the check something different: "VersionedWithOtherTables" has a version number
// lower than the current 2 and is still refused for its tables, which it makes as b, a but expects
// to be named as a, b. The lambda uses the case's name as the end of the test's name, so it may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Mapi, MapiForeignStoreFile,
    ::testing::Values(
        ForeignCase{"Recipes", "CREATE TABLE recipes(name TEXT); INSERT INTO recipes VALUES('x')",
                    "not a message store: an SQLite database with the table recipes (schema "
                    "version 0)"},
        ForeignCase{"VersionedWithOtherTables",
                    "CREATE TABLE b(x); CREATE TABLE a(y); PRAGMA user_version = 1",
                    "with the tables a, b (schema version 1)"},
        ForeignCase{"OnlyAVersion", "PRAGMA user_version = 7",
                    "an SQLite database without tables (schema version 7)"},
        ForeignCase{"InWalMode", "PRAGMA journal_mode = WAL; CREATE TABLE notes(t TEXT)",
                    "with the table notes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapiStoreFile, AStoreDbLinkIsRefusedAndItsTargetLeftAlone) {
    TestDevice device;
    const std::filesystem::path elsewhere = device.Root() / "elsewhere.db";
    // The link points to a file that does not exist yet, so opening it as a database could create
    // the target.
    std::filesystem::create_symlink(elsewhere, device.StoreFile());
    std::string error;
    EXPECT_EQ(handset::mapi::MessageStore::Open(device.Root(), &error), nullptr);
    EXPECT_NE(error.find("store.db is a link"), std::string::npos) << error;
    // Shows that the link was not followed: the target has still not been made.
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
    EXPECT_TRUE(FAILED(LogOnAndListStores()));
}

TEST(MapiStoreFile, ANewStoreIsTheUsersAlone) {
    TestDevice device;
    device.Store();
    // A write in WAL mode brings the "-wal" and "-shm" files into being, and they hold message
    // data too.
    device.Deliver(handset::mapi::Folder::Inbox, Sms("hi", "+15550142", 0, 0));
    for (const char* name : {"store.db", "store.db-wal", "store.db-shm"}) {
        struct stat status {};
        ASSERT_EQ(stat((device.Root() / name).c_str(), &status), 0) << name;
        // The mask drops the file type and keeps all permission bits; 0600 is read and write for
        // the owner and nothing for anyone else.
        EXPECT_EQ(status.st_mode & 07777, 0600u) << name;
    }
}

TEST(MapiStoreFile, ADatabaseOfSomethingElseIsNotTakenForAStore) {
    TestDevice device;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(device.StoreFile().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE recipes(name TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(LogOnAndListStores(), MAPI_E_CORRUPT_DATA);
    // The one entry is the recipes table, so the refused logon added no tables or indexes of its
    // own.
    EXPECT_EQ(Query(device.StoreFile(), "SELECT count(*) FROM sqlite_master"), "1");
}

TEST(MapiStoreFile, AStoreOfANewerVersionIsRefused) {
    TestDevice device;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(device.StoreFile().c_str(), &db), SQLITE_OK);
    // It has a table named stores but version 3, one above the current 2, so the version is what
    // decides here.
    sqlite3_exec(db, "CREATE TABLE stores(id INTEGER PRIMARY KEY); PRAGMA user_version = 3",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::string error;
    EXPECT_EQ(handset::mapi::MessageStore::Open(device.Root(), &error), nullptr);
    EXPECT_NE(error.find("another version"), std::string::npos) << error;
    // A result of its own, so a caller can tell a newer store from a file that is no store, which
    // gives MAPI_E_CORRUPT_DATA.
    EXPECT_EQ(LogOnAndListStores(), MAPI_E_VERSION);
}

TEST(MapiStoreFile, AStoreLockedByAnotherProcessIsBusyNotAHang) {
    TestDevice device;
    device.Store();
    // A copy that no connection of this process has open, held exclusively by another.
    auto locked = device.Root() / "locked";
    std::filesystem::create_directory(locked);
    std::string copy = "VACUUM INTO '" + (locked / "store.db").string() + "'";
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(device.StoreFile().c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, copy.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closes the connection to the device's own store; the same variable is then used for the
    // copy.
    sqlite3_close(locker);
    ASSERT_EQ(sqlite3_open((locked / "store.db").c_str(), &locker), SQLITE_OK);
    // The transaction is left open on purpose: the exclusive lock lasts as long as it does.
    ASSERT_EQ(sqlite3_exec(locker,
                           "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;"
                           " INSERT INTO stores(position, display_name) VALUES(9, 'Locked');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // From here on a logon looks for store.db in the directory with the locked copy.
    handset::device::SetRoot(locked);
    EXPECT_EQ(LogOnAndListStores(), MAPI_E_BUSY);
    // Closing the connection rolls back the unfinished insert and gives up the lock.
    sqlite3_close(locker);
    EXPECT_EQ(LiveInterfaces(), 0u);
    EXPECT_EQ(LogOnAndListStores(), S_OK); // the lock gone, the store works again
}

} // namespace
