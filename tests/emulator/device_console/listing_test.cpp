// What the lists print of texts that another writer stored: one line an entry, control
// characters escaped, and valid JSON (ill-formed UTF-8 as U+FFFD) that goes on past them.
#include <sqlite3.h>

#include "console_test_support.h"

namespace vt_console {
namespace {

void Exec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(DeviceConsole, ListsPrintStoredTextsOneEntryALineAndAsValidJson) {
    ASSERT_EQ(OnDevice({"sim", "store", "First", "+1"}).status, 0);
    ASSERT_EQ(OnDevice({"contacts", "add", "--name", "First", "--mobile", "+1"}).status, 0);
    Exec(device / "sim.db", "INSERT INTO entries VALUES(2, 'Ren' || x'E9' || 'e', '+2'),"
                            " (3, 'Ann' || char(13, 10) || '4  Eve', '+3')");
    Exec(device / "contacts.db",
         "INSERT INTO contacts(file_as, first_name, last_name, mobile, home, work) VALUES"
         " ('Ren' || x'E9' || 'e', '', '', '+2', '', ''),"
         " ('Ann' || char(10) || 'Eve  mobile +9', '', '', '+3', '', '')");

    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    const Case cases[] = {
        {{"sim", "list"},
         "1  First  +1\n2  Ren\xEF\xBF\xBD"
         "e  +2\n3  Ann\\x0D\\x0A4  Eve  +3\n"
         "3 of 250 locations used\n"},
        {{"sim", "list", "--json"},
         "{\"location\":1,\"name\":\"First\",\"number\":\"+1\"}\n"
         "{\"location\":2,\"name\":\"Ren\xEF\xBF\xBD"
         "e\",\"number\":\"+2\"}\n"
         "{\"location\":3,\"name\":\"Ann\\r\\n4  Eve\",\"number\":\"+3\"}\n"},
        {{"contacts", "list"},
         "First  mobile +1\nRen\xEF\xBF\xBD"
         "e  mobile +2\nAnn\\x0AEve  mobile +9  mobile +3\n"},
        {{"contacts", "list", "--json"},
         "{\"name\":\"First\",\"mobile\":\"+1\"}\n{\"name\":\"Ren\xEF\xBF\xBD"
         "e\",\"mobile\":\"+2\"}\n{\"name\":\"Ann\\nEve  mobile +9\",\"mobile\":\"+3\"}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words.back());
        ConsoleRun run = OnDevice(c.words);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

} // namespace
} // namespace vt_console
