// The file calls under the program's atomic saves, and the replacement itself.
#include <windows.h>

#include <win/files.h>

#include <functional>
#include <string>
#include <vector>

#include "common/data_file.h"
#include "handset/faults.h"
#include "program_files_test.h"

namespace {

// A literal, not a constant, so the compiler can join it to the literal after it: DIR u"a" is the
// one path \Program Files\Vantorel\a. It has to name the directory the fixture makes, or files
// written with WriteProgramFile would not be found by these calls.
#define DIR u"\\Program Files\\Vantorel\\"

using DataFileTest = ProgramFilesTest;

TEST_F(DataFileTest, MoveFileReplacesOnlyWhenAsked) {
    struct Case {
        DWORD flags;
        BOOL moved;
        DWORD error;
    } cases[] = {
        {MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, TRUE, 0},
        {MOVEFILE_REPLACE_EXISTING, TRUE, 0},
        {0, FALSE, ERROR_ALREADY_EXISTS},
        {MOVEFILE_WRITE_THROUGH, FALSE, ERROR_ALREADY_EXISTS},
    };
    for (const Case& c : cases) {
        // Both files are written anew in each round, since a move that succeeds takes "a" away and
        // changes "b".
        WriteProgramFile("a", "new");
        WriteProgramFile("b", "old");
        // Rows that succeed expect 0, which proves something only if no error is left over from
        // the row before, including one from the closing DeleteFileW when "a" has already moved.
        SetLastError(0);

        EXPECT_EQ(MoveFileExW(DIR u"a", DIR u"b", c.flags), c.moved) << c.flags;

        EXPECT_EQ(GetLastError(), c.error) << c.flags;
        EXPECT_EQ(ReadProgramFile("b"), c.moved ? "new" : "old") << c.flags;
        EXPECT_EQ(ProgramFileExists("a"), !c.moved) << c.flags;
        DeleteFileW(DIR u"a");
    }
}

TEST_F(DataFileTest, MoveFileToANewName) {
    WriteProgramFile("a", "text");
    // No flag is needed because "c" does not exist yet; the listing then shows both that "c" came
    // and that "a" went.
    EXPECT_TRUE(MoveFileExW(DIR u"a", DIR u"c", 0));
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"c"});
}

TEST_F(DataFileTest, FileCallsFailWithTheirReasons) {
    WriteProgramFile("b", "old");
    struct Case {
        const char* title;
        // Held as a function so that the call runs in the loop, after the last error is reset, and
        // not while the table is built.
        std::function<BOOL()> call;
        DWORD error;
    } cases[] = {
        {"missing source",
         [] { return MoveFileExW(DIR u"none", DIR u"b", MOVEFILE_REPLACE_EXISTING); },
         ERROR_FILE_NOT_FOUND},
        {"source outside the device",
         [] { return MoveFileExW(u"..\\..\\etc\\hosts", DIR u"b", 0); }, ERROR_INVALID_PARAMETER},
        {"target outside the device", [] { return MoveFileExW(DIR u"b", u"\\x\\..\\..\\b", 0); },
         ERROR_INVALID_PARAMETER},
        {"delete a missing file", [] { return DeleteFileW(DIR u"none"); }, ERROR_FILE_NOT_FOUND},
        {"delete outside the device", [] { return DeleteFileW(u"C:\\b"); },
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.title;
        EXPECT_EQ(GetLastError(), c.error) << c.title;
    }
    // The first row asks to replace "b" from a source that is missing. A move that removed its
    // target before looking for its source would show here.
    EXPECT_EQ(ReadProgramFile("b"), "old");
}

TEST_F(DataFileTest, FileAttributes) {
    WriteProgramFile("b", "old");
    EXPECT_EQ(GetFileAttributesW(DIR u"b"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"\\Program Files"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesW(DIR u"none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(DeleteFileW(DIR u"b"));
    EXPECT_EQ(GetFileAttributesW(DIR u"b"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DataFileTest, InjectedFaultsFailTheFileCalls) {
    WriteProgramFile("a", "new");
    // The third field is the error the failed call reports, checked below. The two rules that give
    // only a name state no error, so for them just the failing result is checked.
    handset::faults::Add({"MoveFileExW", 0, ERROR_ACCESS_DENIED});
    handset::faults::Add({"DeleteFileW"});
    handset::faults::Add({"GetFileAttributesW"});

    EXPECT_FALSE(MoveFileExW(DIR u"a", DIR u"b", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileW(DIR u"a"));
    EXPECT_EQ(GetFileAttributesW(DIR u"a"), INVALID_FILE_ATTRIBUTES);
    // Without its rule the move would have succeeded. "a" alone in the directory shows that a
    // faulted call fails before it touches the files.
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"a"});
}

TEST_F(DataFileTest, ReplacementIsInvisibleUntilCommitted) {
    WriteProgramFile("data", "old");
    ReplacementFile file;
    ASSERT_EQ(OpenReplacement(&file, DIR u"data"), 1);
    fputs("new", file.stream);
    // Had OpenReplacement opened "data" itself for writing, the old text would be gone by now,
    // even with "new" still in the stream's buffer.
    EXPECT_EQ(ReadProgramFile("data"), "old");

    EXPECT_EQ(CommitReplacement(&file), 1);

    EXPECT_EQ(ReadProgramFile("data"), "new");
    // The listing shows that no temporary file stays beside the data after a commit.
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"data"});
}

TEST_F(DataFileTest, AbandonedReplacementLeavesTheOldFile) {
    WriteProgramFile("data", "old");
    ReplacementFile file;
    ASSERT_EQ(OpenReplacement(&file, DIR u"data"), 1);
    fputs("new", file.stream);

    AbandonReplacement(&file);

    EXPECT_EQ(ReadProgramFile("data"), "old");
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"data"});
}

TEST_F(DataFileTest, ReplacementOfAPathWithNoRoomForItsTemporaryName) {
    // 257 characters fit a path buffer; with ".new" they would not.
    std::u16string path = DIR;
    // DIR has 24 characters, so 233 of x follow. With its closing zero the path takes 258 of the
    // 260 in MAX_PATH; ".new" would bring it to 262.
    path.resize(257, u'x');
    ReplacementFile file;

    EXPECT_EQ(OpenReplacement(&file, path.c_str()), 0);
    EXPECT_TRUE(ProgramFiles().empty());
}

TEST_F(DataFileTest, OpenDataFileCreatesOnlyWhatIsMissing) {
    // Starts at a value that is neither answer, so the 0 below must have been written by
    // OpenDataFile.
    int unreadable = -1;
    FILE* created = OpenDataFile(DIR u"data", &unreadable);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(unreadable, 0);
    fclose(created);
    EXPECT_EQ(ReadProgramFile("data"), "");

    WriteProgramFile("data", "kept");
    // The file exists but cannot be opened for reading. Creating it in that case would empty it,
    // so the caller must get null with unreadable set, and "kept" must survive.
    handset::faults::Add({"_wfopen@r"});
    EXPECT_EQ(OpenDataFile(DIR u"data", &unreadable), nullptr);
    EXPECT_EQ(unreadable, 1);
    EXPECT_EQ(ReadProgramFile("data"), "kept");

    // When the name cannot even be looked up, the file is treated as there.
    DeleteFileW(DIR u"data");
    handset::faults::Add({"GetFileAttributesW"});
    EXPECT_EQ(OpenDataFile(DIR u"data", &unreadable), nullptr);
    EXPECT_EQ(unreadable, 1);
    EXPECT_FALSE(ProgramFileExists("data"));
}

} // namespace
