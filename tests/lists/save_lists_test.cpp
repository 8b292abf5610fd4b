// The list table -> maillist.dat bytes, and what a failed save leaves behind.
#include <windows.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "handset/faults.h"
#include "list_test_support.h"

namespace {

// A table and the exact bytes that saving it must produce.
struct SaveCase {
    const char* title;
    Lists table;
    std::string file;
};

std::u16string Repeat(char16_t c, size_t n) {
    return std::u16string(n, c);
}

// Fills every slot: two lists with members named by 49 times "a", "b" and so on. LongestLine
// spells out the same list as bytes, so the two must change together.
Lists LongestTable() {
    List list{Repeat(u'N', 49), {}};
    for (char16_t c = u'a'; c < u'a' + MAX_LIST_MEMBERS; ++c) {
        list.members.push_back({Repeat(c, 49), Repeat(u'0', 49)});
    }
    return {list, list};
}

// With five members this is 49 + 5 * (1 + 49 + 1 + 49) + 1 = 550 bytes, so the whole table takes
// 1100.
std::string LongestLine() {
    std::string line(49, 'N');
    for (char c = 'a'; c < 'a' + MAX_LIST_MEMBERS; ++c) {
        line += "|" + std::string(49, c) + ";" + std::string(49, '0');
    }
    return line + "\n";
}

// A bar inside a text would read back as a separator, so it is expected as U+00A6, bytes C2 A6.
// The literals are split after \xA6 where a hex digit such as "B" or "2" follows, because the
// escape would otherwise swallow it.
const SaveCase kSaveCases[] = {
    {"NoListsGiveAnEmptyFile", {}, ""},
    {"ListWithoutMembersIsItsName", {{u"Solo", {}}}, "Solo\n"},
    {"MembersFollowTheName",
     {{u"Family", {{u"Mum", u"111"}, {u"Dad", u"222"}}}},
     "Family|Mum;111|Dad;222\n"},
    {"OneLinePerList", {{u"A", {{u"m", u"1"}}}, {u"B", {}}}, "A|m;1\nB\n"},
    {"LongestLines", LongestTable(), LongestLine() + LongestLine()},
    {"Utf8Texts",
     {{u"M\u00FCller", {{u"\u4E2D\U0001F600", u"+49 111"}}}},
     "M\xC3\xBCller|\xE4\xB8\xAD\xF0\x9F\x98\x80;+49 111\n"},
    {"SemicolonInListNameKept", {{u"A;B", {{u"m", u"1"}}}}, "A;B|m;1\n"},
    {"BarsWrittenAsBrokenBars",
     {{u"A|B", {{u"x|y", u"1|2"}, {u"|", u"3"}}}},
     "A\xC2\xA6"
     "B|x\xC2\xA6y;1\xC2\xA6"
     "2|\xC2\xA6;3\n"},
};

void PrintTo(const SaveCase& c, std::ostream* out) {
    *out << c.title;
}

class SaveListsTest : public ListFileTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveListsTest, WritesOneLinePerList) {
    const SaveCase& c = GetParam();
    // A save writes only after a successful load, so even a case that starts without a file has to
    // load first.
    ASSERT_EQ(LoadLists(nullptr), 1);
    FillTable(ListTable, c.table);
    // Set to a value the save has no reason to produce, so that the check at the end notices a
    // change.
    ListTable->selection = 1;

    SaveLists(nullptr);

    EXPECT_EQ(ReadProgramFile("maillist.dat"), c.file);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"maillist.dat"}) << "no temporary file";
    EXPECT_EQ(ListTable->selection, 1);
}

INSTANTIATE_TEST_SUITE_P(ListFile, SaveListsTest, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(ListFileTest, SlotsBeyondTheCountsAreNotWritten) {
    ASSERT_EQ(LoadLists(nullptr), 1);
    FillTable(ListTable, {{u"A", {{u"m", u"1"}, {u"stale", u"2"}}}, {u"Stale", {}}});
    // Lowering the counts leaves the texts of the second member and the second list in memory,
    // where a save that ignored the counts would find them.
    ListTable->count = 1;
    ListTable->lists[0].memberCount = 1;

    SaveLists(nullptr);

    EXPECT_EQ(ReadProgramFile("maillist.dat"), "A|m;1\n");
}

TEST_F(ListFileTest, SaveReplacesWhatTheFileHeld) {
    WriteProgramFile("maillist.dat", "A|m;1\nB|n;2\nC\n");
    ASSERT_EQ(LoadLists(nullptr), 1);
    // The new content is shorter than the old, so any tail left over from the old file would show.
    ListTable->count = 1;

    SaveLists(nullptr);

    EXPECT_EQ(ReadProgramFile("maillist.dat"), "A|m;1\n");
}

// Failures while saving: each shows the box and leaves the old file as it was, with
// no temporary file lying about.
struct SaveFault {
    const char* title;
    // Serves both as the fault to add and as the key for its call count.
    const char* rule;
};

// One fault for each stage of a save: creating the temporary file, writing it, and moving it over
// the old one.
const SaveFault kSaveFaults[] = {
    {"CannotCreate", "_wfopen@w+x"},
    {"CannotWrite", "fputws"},
    {"CannotRename", "MoveFileExW"},
};

void PrintTo(const SaveFault& c, std::ostream* out) {
    *out << c.title;
}

class SaveListsFaultTest : public ListFileTest, public ::testing::WithParamInterface<SaveFault> {};

TEST_P(SaveListsFaultTest, KeepsTheOldFile) {
    WriteProgramFile("maillist.dat", "Old|m;1\n");
    ASSERT_EQ(LoadLists(nullptr), 1);
    // The table must differ from the file, or an overwritten file would look like a kept one.
    FillTable(ListTable, {{u"New", {{u"n", u"2"}}}});
    ASSERT_TRUE(handset::faults::AddFromText(GetParam().rule));

    SaveLists(nullptr);

    // Tells a rule that no longer matches any call apart from a save that handled the failure
    // badly.
    ASSERT_GT(handset::faults::CallCount(GetParam().rule), 0u)
        << GetParam().rule << " is not consulted while saving";
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Failed to open list file!");
    EXPECT_EQ(ReadProgramFile("maillist.dat"), "Old|m;1\n");
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"maillist.dat"});
    EXPECT_EQ(ListsOf(*ListTable), (Lists{{u"New", {{u"n", u"2"}}}})) << "the table is unchanged";
}

INSTANTIATE_TEST_SUITE_P(ListFile, SaveListsFaultTest, ::testing::ValuesIn(kSaveFaults),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(ListFileTest, FullDiskWhileSavingKeepsTheOldFile) {
    WriteProgramFile("maillist.dat", "Old|m;1\n");
    ASSERT_EQ(LoadLists(nullptr), 1);
    FillTable(ListTable, LongestTable());
    // The buffered bytes fail to reach the disk only when the file is closed.
    signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit fails with an error instead of ending the
    // test process.
    struct rlimit unlimited;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    // 100 bytes is far below the 1100 the table needs. Only the soft limit drops; the hard limit
    // stays, so the old value can be restored.
    struct rlimit limit = {100, unlimited.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    SaveLists(nullptr);
    // Restored before the checks, since a failed assertion returns at once and would leave the
    // limit on for later tests.
    setrlimit(RLIMIT_FSIZE, &unlimited);

    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Failed to open list file!");
    EXPECT_EQ(ReadProgramFile("maillist.dat"), "Old|m;1\n");
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"maillist.dat"});
}

TEST_F(ListFileTest, LeftoverTemporaryFileIsNeitherReadNorKept) {
    WriteProgramFile("maillist.dat", "A|m;1\n");
    // Read as a list file, this text would be a corrupt line, because its member has no phone.
    WriteProgramFile("maillist.dat.new", "Half|writ");
    ASSERT_EQ(LoadLists(nullptr), 1);
    EXPECT_EQ(ListsOf(*ListTable), (Lists{{u"A", {{u"m", u"1"}}}}));

    SaveLists(nullptr);

    EXPECT_EQ(ReadProgramFile("maillist.dat"), "A|m;1\n");
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"maillist.dat"});
}

TEST_F(ListFileTest, ProcessKilledWhileSavingLeavesAWholeFile) {
    const std::string before = "Old|m;1\n";
    const Lists tables[2] = {LongestTable(), {{u"B", {{u"n", u"2"}}}}};
    const std::string written[2] = {LongestLine() + LongestLine(), "B|n;2\n"};
    // Written once, outside the loop: each later round starts from whatever the previous kill
    // left, which the child must be able to load.
    WriteProgramFile("maillist.dat", before);
    for (int round = 0; round < 40; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // _exit skips the exit handlers and stream buffers inherited from the parent. It is
            // the child's only way to end by itself, so the WIFSIGNALED check below catches a
            // failed load.
            if (LoadLists(nullptr) != 1) {
                _exit(1);
            }
            for (unsigned i = 0;; ++i) {
                FillTable(ListTable, tables[i % 2]);
                SaveLists(nullptr);
            }
        }
        // The delay varies so that kills land at different points of a save: 200 microseconds in
        // round 0, 3110 in round 30, and 207 in round 31, where 31 * 97 = 3007 wraps to 7.
        usleep(static_cast<useconds_t>(200 + round * 97 % 3000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended on its own";

        std::string file = ReadProgramFile("maillist.dat");
        // The first content stays valid because a child may die before any save has finished.
        EXPECT_TRUE(file == before || file == written[0] || file == written[1])
            << "round " << round << ": " << file;
    }
}

TEST_F(ListFileTest, NothingIsWrittenWithoutATable) {
    WriteProgramFile("maillist.dat", "A|m;1\n");
    // The load succeeds, which leaves the missing table as the only reason not to write.
    ASSERT_EQ(LoadLists(nullptr), 1);
    LocalFree(ListTable);
    ListTable = nullptr;

    SaveLists(nullptr);

    EXPECT_EQ(ReadProgramFile("maillist.dat"), "A|m;1\n");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ListFileTest, NothingIsWrittenBeforeTheFileWasRead) {
    WriteProgramFile("maillist.dat", "A|m;1\n");
    FillTable(ListTable, {{u"B", {}}});

    SaveLists(nullptr);

    EXPECT_EQ(ReadProgramFile("maillist.dat"), "A|m;1\n");
}

TEST_F(ListFileTest, FailedLoadKeepsTheFileThroughTheSaveThatFollows) {
    // The table holds the lists before the corrupt line; writing it would drop the rest.
    const std::string corrupt = "A|m;1\nWork|Boss\nC\n";
    WriteProgramFile("maillist.dat", corrupt);
    ASSERT_EQ(LoadLists(nullptr), 0);

    SaveLists(nullptr);

    EXPECT_EQ(ReadProgramFile("maillist.dat"), corrupt);
    // A refused save is silent, unlike a save that was tried and failed, which shows a box of its
    // own.
    EXPECT_EQ(Boxes().size(), 1u) << "only the corrupt line's box";
}

} // namespace
