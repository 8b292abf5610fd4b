// What a device database holds, read before anything is written to it.
#include "handset/database_file.h"

#include <unistd.h>

#include <fstream>

namespace {

class DatabaseContentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vt-database-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        for (sqlite3* db : opened_) {
            sqlite3_close(db);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // A file `name` made by `sql` (an empty file when there is none), opened as a device
    // database.
    sqlite3* Open(const std::string& name, const std::string& sql) {
        const std::filesystem::path file = dir_ / name;
        std::ofstream{file};
        if (!sql.empty()) {
            sqlite3* maker = nullptr;
            EXPECT_EQ(sqlite3_open(file.c_str(), &maker), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(maker, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(maker);
            sqlite3_close(maker);
        }
        sqlite3* db = nullptr;
        EXPECT_EQ(handset::OpenDatabaseFile(file, 1000, &db), SQLITE_OK);
        opened_.push_back(db);
        return db;
    }

    std::filesystem::path dir_;
    std::vector<sqlite3*> opened_;
};

// The version, whether anything is there, and the tables by name, without those SQLite
// keeps for itself, indices and views.
TEST_F(DatabaseContentsTest, ReadsTheVersionAndTheOwnTablesInOrder) {
    struct Case {
        const char* sql;
        int64_t version;
        bool empty;
        std::vector<std::string> tables;
    } cases[] = {
        {"", 0, true, {}},
        {"PRAGMA user_version = 4", 4, true, {}},
        {"CREATE TABLE zebra (x); CREATE TABLE apple (id INTEGER PRIMARY KEY AUTOINCREMENT);"
         "CREATE INDEX by_x ON zebra (x); CREATE VIEW seen AS SELECT x FROM zebra;"
         "INSERT INTO zebra VALUES (1); ANALYZE; PRAGMA user_version = 2",
         2,
         false,
         {"apple", "zebra"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        sqlite3* db = Open("case" + std::to_string(n++) + ".db", c.sql);
        handset::DatabaseContents contents;
        contents.tables = {"left over"};
        ASSERT_TRUE(handset::ReadDatabaseContents(db, &contents)) << sqlite3_errmsg(db);
        EXPECT_EQ(contents.version, c.version);
        EXPECT_EQ(contents.empty, c.empty);
        EXPECT_EQ(contents.tables, c.tables);
    }
}

// Read inside the write transaction that makes a new file's tables, it leaves that open.
TEST_F(DatabaseContentsTest, ReadsInsideAWriteTransaction) {
    sqlite3* db = Open("new.db", "CREATE TABLE kept (x)");
    handset::WriteTransaction transaction(db);
    ASSERT_TRUE(transaction.Begin());
    handset::DatabaseContents contents;
    ASSERT_TRUE(handset::ReadDatabaseContents(db, &contents)) << sqlite3_errmsg(db);
    EXPECT_EQ(contents.tables, std::vector<std::string>{"kept"});
    EXPECT_EQ(sqlite3_get_autocommit(db), 0);
    EXPECT_TRUE(transaction.Commit());
}

// A file that is not a database is refused with SQLite's own reason, which the caller
// reports.
TEST_F(DatabaseContentsTest, FileThatIsNoDatabaseKeepsSqlitesReason) {
    const std::filesystem::path file = dir_ / "letter.db";
    std::ofstream(file) << "BEGIN:VCARD\nthis is no database at all, though long enough for one\n";
    sqlite3* db = nullptr;
    ASSERT_EQ(handset::OpenDatabaseFile(file, 1000, &db), SQLITE_OK);
    opened_.push_back(db);
    handset::DatabaseContents contents;
    EXPECT_FALSE(handset::ReadDatabaseContents(db, &contents));
    EXPECT_EQ(sqlite3_extended_errcode(db), SQLITE_NOTADB);
    EXPECT_STREQ(sqlite3_errmsg(db), "file is not a database");
}

} // namespace
