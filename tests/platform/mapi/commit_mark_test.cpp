// The look at the log's index: it changes with every commit to the file, by this
// connection, another one or another process, and stays the same while only reads happen.
#include "commit_mark.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using handset::mapi::CommitMark;
using handset::mapi::CommitWatch;

// Gives each test a directory of its own, named by process and test so that parallel runs do not
// meet, and emptied first of anything left behind. The store itself appears when Open() and the
// first statements create it; the test closes each connection it opens.
class CommitWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vantorel-commit-mark-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "store.db";
    }
    void TearDown() override { fs::remove_all(dir_); }

    sqlite3* Open() {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
        return db;
    }

    static void Run(sqlite3* db, const char* sql) {
        char* error = nullptr;
        // One call may run several statements separated by semicolons. The error text is SQLite's
        // to free, and stays null on success, which sqlite3_free() accepts.
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK)
            << sql << ": " << (error ? error : "");
        sqlite3_free(error);
    }

    // Reads a row, as the store's own queries do.
    static void Read(sqlite3* db) { Run(db, "SELECT count(*) FROM t"); }

    fs::path dir_;
    fs::path file_;
};

TEST_F(CommitWatchTest, ChangesWithEveryCommitAndOnlyThen) {
    sqlite3* ours = Open();
    // WAL mode is recorded in the file, so the connections opened later use it without asking.
    Run(ours, "PRAGMA journal_mode = WAL; CREATE TABLE t(x)");
    sqlite3* other = Open();
    CommitWatch watch;
    std::optional<CommitMark> before = watch.Look(ours);
    ASSERT_TRUE(before.has_value());

    // Reads of either connection leave it as it is.
    Read(ours);
    Read(other);
    EXPECT_EQ(watch.Look(ours), before);

    struct Case {
        const char* what;
        std::function<void()> commit;
    };
    // The cases run in order on one file, each starting from the log the one before it left.
    const Case cases[] = {
        {"this connection", [&] { Run(ours, "INSERT INTO t VALUES (1)"); }},
        {"another connection", [&] { Run(other, "INSERT INTO t VALUES (2)"); }},
        {"another process",
         [&] {
             // The child opens its own connection, because SQLite's must not be carried across a
             // fork. It leaves by _exit() so that the test program's exit handlers do not run
             // twice.
             pid_t child = fork();
             if (child == 0) {
                 sqlite3* db = nullptr;
                 bool done = sqlite3_open(file_.c_str(), &db) == SQLITE_OK &&
                             sqlite3_exec(db, "INSERT INTO t VALUES (3)", nullptr, nullptr,
                                          nullptr) == SQLITE_OK;
                 sqlite3_close(db);
                 _exit(done ? 0 : 1);
             }
             // Stays -1 if waitpid() fails, so that the check fails too.
             int status = -1;
             waitpid(child, &status, 0);
             EXPECT_EQ(status, 0);
         }},
        // The log emptied by a checkpoint and written from its start again.
        {"a commit after the log was emptied",
         [&] {
             // Emptying the log lets the next commit land where an earlier one stood, so its
             // position alone would not tell them apart.
             Run(other, "PRAGMA wal_checkpoint(TRUNCATE)");
             Run(other, "INSERT INTO t VALUES (4)");
         }},
        {"a transaction of several statements",
         [&] {
             Run(other, "BEGIN IMMEDIATE; INSERT INTO t VALUES (5); INSERT INTO t VALUES (6)");
             // before is captured by reference and holds the look the loop took just ahead of this
             // case.
             EXPECT_EQ(watch.Look(ours), before) << "before its commit";
             Run(other, "COMMIT");
         }},
    };
    for (const Case& c : cases) {
        before = watch.Look(ours);
        ASSERT_TRUE(before.has_value()) << c.what;
        c.commit();
        std::optional<CommitMark> after = watch.Look(ours);
        ASSERT_TRUE(after.has_value()) << c.what;
        EXPECT_NE(*after, *before) << c.what;
        // This read brings the connection up to the new commit, which must not count as another
        // change.
        Read(ours);
        EXPECT_EQ(watch.Look(ours), after) << c.what << ", read afterwards";
    }
    // A transaction rolled back commits nothing.
    before = watch.Look(ours);
    Run(other, "BEGIN IMMEDIATE; INSERT INTO t VALUES (7); ROLLBACK");
    EXPECT_EQ(watch.Look(ours), before);
    sqlite3_close(other);
    sqlite3_close(ours);
}

TEST_F(CommitWatchTest, AFileNotInWalModeIsNotLookedAt) {
    sqlite3* db = Open();
    Run(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1)");
    CommitWatch watch;
    EXPECT_FALSE(watch.Look(db).has_value());
    Read(db);
    EXPECT_FALSE(watch.Look(db).has_value());
    // The -shm file belongs to WAL mode; a look must not create it as a side effect.
    EXPECT_FALSE(fs::exists(dir_ / "store.db-shm")) << "looking made the log's index";
    sqlite3_close(db);
}

} // namespace
