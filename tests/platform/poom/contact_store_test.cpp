// The host's view of contacts.db: contacts kept in the order they were added, every
// change one transaction, and files that are not a contact database of this version
// refused.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "poom_test_device.h"

using handset::poom::ContactStore;
using handset::poom::StoredContact;

namespace {

// The tests open a ContactStore on contacts.db under root_, change it, and compare what List gives
// back or what a later Open says. States that the store would not make itself are prepared by Sql
// through a second SQLite connection: triggers that refuse one insert, or the tables and version
// of some other database. One test reads the outcome through the handset's folder interface
// instead of List, so both readers must agree on what a failed add leaves. The parameterised test
// compares a refused file byte for byte.
class ContactDatabase : public ContactsTest {};

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. A failed
// open therefore returns null, and a caller that goes on to use the store must check it first.
std::unique_ptr<ContactStore> Open(const std::filesystem::path& root) {
    std::string error;
    auto store = ContactStore::Open(root, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
}

// SQLite creates a file that does not exist yet, which the foreign-file test relies on, and
// sqlite3_exec runs several statements separated by semicolons. The error text is read before the
// close because it belongs to the connection.
void Sql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(ContactDatabase, KeepsContactsInTheOrderTheyWereAdded) {
    auto store = Open(root_);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->Created());
    std::string error;
    StoredContact zoe{"Zoë", "Zoë", "", "+4511", "", ""};
    StoredContact adam{"Adam", "", "", "", "+4412", "+4413"};
    StoredContact greek{"Νίκος Παπαδόπουλος", "Νίκος", "Παπαδόπουλος", "+3069", "", ""};
    ASSERT_TRUE(store->Add(zoe, &error)) << error;
    ASSERT_TRUE(store->AddAll({adam, greek}, &error)) << error;
    // An empty batch succeeds and adds nothing: the list below still holds three contacts.
    ASSERT_TRUE(store->AddAll({}, &error)) << error;

    // Destroys the first store before the second is opened, so the list below has to come from the
    // file.
    store.reset();
    store = Open(root_);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->Created());
    auto listed = store->List(&error);
    ASSERT_TRUE(listed) << error;
    // Zoë was added before Adam, so a list sorted by name would fail here.
    EXPECT_EQ(*listed, (std::vector<StoredContact>{zoe, adam, greek}));
}

TEST_F(ContactDatabase, AddsAllOrNothing) {
    auto store = Open(root_);
    ASSERT_TRUE(store);
    std::string error;
    ASSERT_TRUE(store->Add({"Kept", "", "", "1", "", ""}, &error));
    // Each contact breaks the text rule in one way. \xC3 begins a two-byte sequence that never
    // ends. The NUL case passes its length, 3, because a plain C string would stop after "2", and
    // splits the literal because "\03" would be read as one character.
    const std::vector<std::pair<const char*, StoredContact>> bad = {
        {"invalid UTF-8", {"Bad \xC3", "", "", "2", "", ""}},
        {"a NUL",
         {"Bad", "", "",
          std::string("2\0"
                      "3",
                      3),
          "", ""}},
        {"a line break in the name, which would list as two contacts",
         {"Ann\r\nBob", "", "", "2", "", ""}},
        {"an escape", {"\x1B[2JAnn", "", "", "2", "", ""}},
    };
    for (const auto& [what, contact] : bad) {
        error.clear();
        // The valid contact comes first, so a store that wrote while still checking would leave
        // "Fine" behind. The error counts contacts from one, hence "contact 2".
        EXPECT_FALSE(store->AddAll({{"Fine", "", "", "3", "", ""}, contact}, &error)) << what;
        EXPECT_EQ(error, "contact 2: a text is not UTF-8 or holds a control character") << what;
    }
    auto listed = store->List(&error);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].fileAs, "Kept");
}

TEST_F(ContactDatabase, AddsNothingWhenTheDatabaseFailsHalfway) {
    // Creates the contacts table that the trigger needs. The returned store is a temporary, gone
    // at the end of this statement, before Sql opens the file.
    Open(root_);
    // The second insert breaks a rule of the table: the first one must not stay.
    Sql(root_ / "contacts.db",
        "CREATE TRIGGER refuse BEFORE INSERT ON contacts WHEN NEW.file_as = 'Second'"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto store = Open(root_);
    ASSERT_TRUE(store);
    std::string error;
    EXPECT_FALSE(
        store->AddAll({{"First", "", "", "", "", ""}, {"Second", "", "", "", "", ""}}, &error));
    // The text raised by the trigger comes through after the store's own prefix.
    EXPECT_EQ(error, "cannot add contacts: refused");
    auto listed = store->List(&error);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());
}

// The handset's count of the contacts is right after an add that failed halfway, and
// the last contact is where the count says.
TEST_F(ContactDatabase, TheHandsetCountsTheContactsAddedAroundAFailedAdd) {
    Add({{"One", "", "", "1", "", ""}, {"Two", "", "", "2", "", ""}});
    Sql(root_ / "contacts.db",
        "CREATE TRIGGER refuse BEFORE INSERT ON contacts WHEN NEW.file_as = 'Refused'"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    std::string error;
    // "Lost" passes the trigger before "Refused" aborts, so the transaction has a row to take
    // back.
    EXPECT_FALSE(Open(root_)->AddAll(
        {{"Lost", "", "", "3", "", ""}, {"Refused", "", "", "4", "", ""}}, &error));
    Sql(root_ / "contacts.db", "DROP TRIGGER refuse");
    Add({{"Three", "", "", "5", "", ""}});

    IPOutlookApp* application = CreateApplication();
    ASSERT_NE(application, nullptr);
    ASSERT_EQ(application->Logon(0), S_OK);
    IFolder* folder = nullptr;
    ASSERT_EQ(application->GetDefaultFolder(olFolderContacts, &folder), S_OK);
    IPOutlookItemCollection* items = nullptr;
    ASSERT_EQ(folder->get_Items(&items), S_OK);
    int count = 0;
    EXPECT_EQ(items->get_Count(&count), S_OK);
    // One, Two and Three make 3; a count that had kept "Lost" would give 4.
    EXPECT_EQ(count, 3);
    IContact* last = nullptr;
    // Items are numbered from one, so the count is also the index of the last.
    ASSERT_EQ(items->Item(count, &last), S_OK);
    BSTR name = nullptr;
    EXPECT_EQ(last->get_FileAs(&name), S_OK);
    EXPECT_EQ(Take(name), u"Three");
    last->Release();
    items->Release();
    folder->Release();
    application->Logoff();
    application->Release();
    CoUninitialize();
}

std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The error is only the part after the file's path and ": ", which the test puts in front.
struct ForeignFile {
    const char* name;
    const char* sql; // null: a file of text
    const char* error;
};

void PrintTo(const ForeignFile& c, std::ostream* out) {
    *out << c.name;
}

// The cases are text that is no database, tables with no version set, the expected version without
// a contacts table, and a contacts table with version 2.
const ForeignFile kForeignFiles[] = {
    {"Text", nullptr, "not a contact database (file is not a database); it was left unchanged"},
    {"OtherTables", "CREATE TABLE people(name TEXT)",
     "not a contact database: it holds the tables people without a schema version; it was left "
     "unchanged"},
    {"AnotherProgramsAtTheSameVersion", "CREATE TABLE people(name TEXT); PRAGMA user_version = 1",
     "not a contact database: schema version 1 but the tables people, without contacts; it was "
     "left unchanged"},
    {"NewerVersion", "CREATE TABLE contacts(id INTEGER); PRAGMA user_version = 2",
     "the contact database was made by another version (schema 2, expected 1); it was left "
     "unchanged"},
};

class ContactStoreForeignFile : public ContactsTest,
                                public ::testing::WithParamInterface<ForeignFile> {};

TEST_P(ContactStoreForeignFile, IsRefusedAndLeftAlone) {
    std::filesystem::path file = root_ / "contacts.db";
    if (GetParam().sql == nullptr) {
        // The temporary stream is closed at the end of the statement, so the whole text is on disk
        // before FileBytes reads it.
        std::ofstream(file) << "BEGIN:VCARD\nthis is not a database at all, but it is long\n";
    } else {
        Sql(file, GetParam().sql);
    }
    const std::string before = FileBytes(file);
    std::string error;
    EXPECT_EQ(ContactStore::Open(root_, &error), nullptr);
    EXPECT_EQ(error, file.string() + ": " + GetParam().error);
    // Not switched to the write-ahead journal on the way: the header and the file stay.
    EXPECT_EQ(FileBytes(file), before);
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, ContactStoreForeignFile, ::testing::ValuesIn(kForeignFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactDatabase, UsesTheWriteAheadJournal) {
    Open(root_);
    sqlite3* db = nullptr;
    // Write-ahead mode is recorded in the database file, so this plain connection sees it although
    // the store is already closed.
    ASSERT_EQ(sqlite3_open((root_ / "contacts.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    // The column text belongs to the statement, so it is compared before this call; the statement
    // must go before the close, which otherwise reports the database as busy.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

} // namespace
