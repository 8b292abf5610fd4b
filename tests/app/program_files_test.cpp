// maillist.dat and signature.dat across a whole run: what a start reads, what Exit writes
// back, and what a corrupt file or a failing write leaves on the device.
#include <windows.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/shell.h"
#include "handset/faults.h"
#include "handset/heap.h"
#include "handset/message_boxes.h"
#include "program_test.h"

#include <sys/stat.h>

namespace {

const char kListFile[] = "maillist.dat";
const char kSignatureFile[] = "signature.dat";
const char16_t kListBox[] = u"Failed to open list file!";
const char16_t kSignatureBox[] = u"Failed to open signature file!";

class ProgramFilesTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        handset::user::AutoAnswerMessageBoxes(true);
        handset::user::ClearRecordedMessageBoxes();
    }

    void WriteIfPresent(const char* name, const std::optional<std::string>& bytes) {
        if (bytes) {
            WriteProgramFile(name, *bytes);
        }
    }

    // The texts of the boxes shown so far; each is the program's error box, owned by
    // the main window.
    std::vector<std::u16string> ErrorBoxes() {
        std::vector<std::u16string> texts;
        for (const auto& box : RecordedBoxes()) {
            EXPECT_EQ(box.caption, u"Error Msg") << std::string(box.text.begin(), box.text.end());
            EXPECT_EQ(box.type, static_cast<unsigned>(MB_ICONWARNING));
            EXPECT_TRUE(box.owned);
            texts.push_back(box.text);
        }
        return texts;
    }

    // Options: the field emptied, `typed` typed ("\r" the action key's line break), Ok.
    void ChangeSignature(const std::string& typed) {
        ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(u"Menu/Options"));
        Press("RIGHT", 100);
        Press("BACK", 100);
        ASSERT_TRUE(driver_->Type(typed)) << driver_->Error();
        Press("SOFT1");
        ASSERT_EQ(Dump()["caption"], "SMS: Inbox");
    }

    void ExitByMenu() {
        ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(u"Menu/Exit"));
        EXPECT_EQ(Finish(), 0);
        EXPECT_EQ(MainWindow(), nullptr);
        EXPECT_EQ(handset::heap::LiveBlocks(), 0u);
    }

    // Names in the program's directory: a save must leave no temporary file behind.
    std::set<std::string> ProgramDirectoryNames() const {
        std::set<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(ProgramFile("").parent_path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

// --- Exit writes the lists the start read and keeps an unchanged signature ---------------

struct ExitCase {
    const char* name;
    std::optional<std::string> lists; // absent: no file at start
    std::optional<std::string> signature;
    std::string listsAfter;
};

std::ostream& operator<<(std::ostream& out, const ExitCase& c) {
    return out << c.name;
}

class ProgramFilesExit : public ProgramFilesTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ProgramFilesExit, WritesTheListsLeavesTheSignatureAndEndsWithZero) {
    const ExitCase& c = GetParam();
    WriteIfPresent(kListFile, c.lists);
    WriteIfPresent(kSignatureFile, c.signature);
    StartProgram();
    // Missing files are created empty by the start itself.
    EXPECT_TRUE(std::filesystem::exists(ProgramFile(kListFile)));
    EXPECT_TRUE(std::filesystem::exists(ProgramFile(kSignatureFile)));

    ASSERT_NO_FATAL_FAILURE(ExitByMenu());
    EXPECT_EQ(ErrorBoxes(), std::vector<std::u16string>{});
    EXPECT_EQ(ReadProgramFile(kListFile), c.listsAfter);
    // Nobody changed the signature, so its file stays byte for byte what it was.
    EXPECT_EQ(ReadProgramFile(kSignatureFile), c.signature.value_or(""));
    // The lists were replaced, not merely left as the start found or created them.
    EXPECT_EQ(handset::faults::CallCount("MoveFileExW"), 1u);
    EXPECT_EQ(ProgramDirectoryNames(), (std::set<std::string>{kListFile, kSignatureFile}));
}

INSTANTIATE_TEST_SUITE_P(
    App, ProgramFilesExit,
    ::testing::Values(
        ExitCase{"NoFilesAtStart", std::nullopt, std::nullopt, ""},
        ExitCase{"EmptyFiles", "", "", ""},
        ExitCase{"TwoListsAndASignature", "Family|Mum;111|Dad;222\nWork|Boss;+44 20 7946 0000\n",
                 "Best wishes\nJo", "Family|Mum;111|Dad;222\nWork|Boss;+44 20 7946 0000\n"},
        // Leading, doubled and trailing separators vanish, a semicolon between members
        // reads as a bar, a blank line is passed over and a third list is dropped.
        ExitCase{"WrittenInTheProgramsOwnForm", "||Family|Mum;;111;Dad;222||\n\nWork\nThird|X;1\n",
                 "Best wishes\nJo\nP.S.", "Family|Mum;111|Dad;222\nWork\n"},
        ExitCase{"NonAsciiTexts", "Fam\xC3\xADlia|Zo\xC3\xAB;+351 111\n",
                 "Ol\xC3\xA1\n\xE2\x82\xAC 5", "Fam\xC3\xADlia|Zo\xC3\xAB;+351 111\n"},
        // Edited on another system: CRLF is the line end, and Exit writes "\n".
        ExitCase{"CrLfLineEnds", "Family|Mum;111\r\nWork|Boss;222\r\n", "Best wishes\r\nJo\r\n",
                 "Family|Mum;111\nWork|Boss;222\n"},
        // With the first line empty there is no signature; the second stays in the file.
        ExitCase{"SecondLineWithoutFirst", "Work\n", "\nOrphan", "Work\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A corrupt list file stops the start and changes nothing ------------------------------

struct CorruptCase {
    const char* name;
    std::string lists;
    std::optional<std::string> signature;
    std::u16string box;
};

std::ostream& operator<<(std::ostream& out, const CorruptCase& c) {
    return out << c.name;
}

class ProgramFilesCorrupt : public ProgramFilesTest,
                            public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(ProgramFilesCorrupt, ShowsTheListAndLeavesBothFilesAsTheyWere) {
    const CorruptCase& c = GetParam();
    WriteProgramFile(kListFile, c.lists);
    WriteIfPresent(kSignatureFile, c.signature);
    StartProgram();

    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_EQ(ErrorBoxes(), std::vector<std::u16string>{c.box});
    EXPECT_EQ(ReadProgramFile(kListFile), c.lists);
    if (c.signature) {
        EXPECT_EQ(ReadProgramFile(kSignatureFile), *c.signature);
    } else {
        // The start never got as far as the signature, so it did not create one.
        EXPECT_FALSE(std::filesystem::exists(ProgramFile(kSignatureFile)));
    }
    EXPECT_EQ(handset::faults::CallCount("_wfopen@w+"), 0u);
    EXPECT_EQ(handset::faults::CallCount("MoveFileExW"), 0u);
    EXPECT_EQ(handset::heap::LiveBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    App, ProgramFilesCorrupt,
    ::testing::Values(CorruptCase{"MemberWithoutPhone", "Family|Mum\n", "Best wishes\nJo",
                                  u"List name: \"Family\" is corrupted!!!"},
                      // The number is taken for the member's name, and then no phone follows.
                      CorruptCase{"MemberWithEmptyName", "Family|;111\n", "Best wishes\nJo",
                                  u"List name: \"Family\" is corrupted!!!"},
                      CorruptCase{"LaterMemberWithoutPhone", "Family|Mum;111|Dad\nWork\n",
                                  std::nullopt, u"List name: \"Family\" is corrupted!!!"},
                      // A name from the file is shown as it is, never taken as a format.
                      CorruptCase{"NameLooksLikeAFormat", "100%s %d%n|Mum\n", "Best wishes\nJo",
                                  u"List name: \"100%s %d%n\" is corrupted!!!"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A save that fails at Exit keeps the old file whole --------------------------------

// Both differ from what Exit writes back, so an old file is told from a new one; the
// signature is changed on the Options screen to kNewSignature.
const char kOldLists[] = "|Family|Mum;111\nWork|Boss;222\nThird\n";
const char kNewLists[] = "Family|Mum;111\nWork|Boss;222\n";
const char kOldSignature[] = "Best wishes\nJo\nP.S.";
const char kNewSignature[] = "Best wishes\nJo";
const char kNewSignatureTyped[] = "Best wishes\rJo";

struct FailedSaveCase {
    const char* name;
    std::vector<const char*> faults;
    bool listsKept;     // maillist.dat still holds kOldLists
    bool signatureKept; // signature.dat still holds kOldSignature
    std::vector<std::u16string> boxes;
};

std::ostream& operator<<(std::ostream& out, const FailedSaveCase& c) {
    return out << c.name;
}

class ProgramFilesFailedSave : public ProgramFilesTest,
                               public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(ProgramFilesFailedSave, KeepsTheOldFileAndShutsDown) {
    const FailedSaveCase& c = GetParam();
    WriteProgramFile(kListFile, kOldLists);
    WriteProgramFile(kSignatureFile, kOldSignature);
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ChangeSignature(kNewSignatureTyped));
    // The start opens both files for reading only, so counts seen at Exit are the
    // saves' own: the signature first (two lines, then its move), then the lists (one
    // line per list, then their move).
    ASSERT_EQ(handset::faults::CallCount("fputws"), 0u);
    ASSERT_EQ(handset::faults::CallCount("MoveFileExW"), 0u);
    ASSERT_EQ(handset::faults::CallCount("_wfopen@w+"), 0u);
    for (const char* rule : c.faults) {
        ASSERT_TRUE(handset::faults::AddFromText(rule)) << rule;
    }

    ASSERT_NO_FATAL_FAILURE(ExitByMenu());
    EXPECT_EQ(ErrorBoxes(), c.boxes);
    EXPECT_EQ(ReadProgramFile(kListFile), c.listsKept ? kOldLists : kNewLists);
    EXPECT_EQ(ReadProgramFile(kSignatureFile), c.signatureKept ? kOldSignature : kNewSignature);
    EXPECT_EQ(ProgramDirectoryNames(), (std::set<std::string>{kListFile, kSignatureFile}));
}

INSTANTIATE_TEST_SUITE_P(
    App, ProgramFilesFailedSave,
    ::testing::Values(
        FailedSaveCase{"SignatureCannotBeOpened", {"_wfopen@w+x:1"}, false, true, {kSignatureBox}},
        FailedSaveCase{"SignatureFirstLineFails", {"fputws:1"}, false, true, {kSignatureBox}},
        FailedSaveCase{"SignatureSecondLineFails", {"fputws:2"}, false, true, {kSignatureBox}},
        FailedSaveCase{"SignatureCannotBeMoved", {"MoveFileExW:1"}, false, true, {kSignatureBox}},
        FailedSaveCase{"ListsCannotBeOpened", {"_wfopen@w+x:2"}, true, false, {kListBox}},
        FailedSaveCase{"ListsFirstLineFails", {"fputws:3"}, true, false, {kListBox}},
        // The first list is already in the temporary file when the second fails.
        FailedSaveCase{"ListsSecondLineFails", {"fputws:4"}, true, false, {kListBox}},
        FailedSaveCase{"ListsCannotBeMoved", {"MoveFileExW:2"}, true, false, {kListBox}},
        FailedSaveCase{"EveryWriteFails", {"fputws:0"}, true, true, {kSignatureBox, kListBox}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A file that cannot be read is never taken as empty ---------------------------------

struct UnreadableCase {
    const char* name;
    const char* fault; // null: the file is a directory
    const char* unreadable;
    bool starts; // the program runs on (an unreadable signature is not fatal)
    std::u16string box;
};

std::ostream& operator<<(std::ostream& out, const UnreadableCase& c) {
    return out << c.name;
}

class ProgramFilesUnreadable : public ProgramFilesTest,
                               public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(ProgramFilesUnreadable, ShowsTheBoxAndLeavesTheFileAsItWas) {
    const UnreadableCase& c = GetParam();
    WriteProgramFile(kListFile, kOldLists);
    WriteProgramFile(kSignatureFile, kOldSignature);
    if (c.fault != nullptr) {
        ASSERT_TRUE(handset::faults::AddFromText(c.fault)) << c.fault;
    } else {
        std::filesystem::remove(ProgramFile(c.unreadable));
        std::filesystem::create_directory(ProgramFile(c.unreadable));
    }
    StartProgram();
    if (c.starts) {
        ASSERT_NE(MainWindow(), nullptr);
        ASSERT_NO_FATAL_FAILURE(ExitByMenu());
    } else {
        EXPECT_EQ(Finish(), 0);
        EXPECT_EQ(MainWindow(), nullptr);
    }
    EXPECT_EQ(ErrorBoxes(), std::vector<std::u16string>{c.box});
    const bool listsUnreadable = std::string(c.unreadable) == kListFile;
    if (c.fault != nullptr || !listsUnreadable) {
        // The lists are written back only by a run that read them.
        EXPECT_EQ(ReadProgramFile(kListFile), c.starts ? kNewLists : kOldLists);
    }
    if (c.fault != nullptr || listsUnreadable) {
        EXPECT_EQ(ReadProgramFile(kSignatureFile), kOldSignature);
    }
    EXPECT_TRUE(c.fault != nullptr || std::filesystem::is_directory(ProgramFile(c.unreadable)));
    EXPECT_EQ(ProgramDirectoryNames(), (std::set<std::string>{kListFile, kSignatureFile}));
}

INSTANTIATE_TEST_SUITE_P(
    App, ProgramFilesUnreadable,
    ::testing::Values(
        UnreadableCase{"ListsFirstReadFails", "fgetws@maillist.dat:1", kListFile, false, kListBox},
        // The first list was read already: the file is still not the program's to cut.
        UnreadableCase{"ListsSecondReadFails", "fgetws@maillist.dat:2", kListFile, false, kListBox},
        UnreadableCase{"ListsAreADirectory", nullptr, kListFile, false, kListBox},
        UnreadableCase{"SignatureFirstReadFails", "fgetws@signature.dat:1", kSignatureFile, true,
                       kSignatureBox},
        UnreadableCase{"SignatureSecondReadFails", "fgetws@signature.dat:2", kSignatureFile, true,
                       kSignatureBox},
        UnreadableCase{"SignatureIsADirectory", nullptr, kSignatureFile, true, kSignatureBox}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The files are the user's alone and never lead out of the device ----------------------

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST_F(ProgramFilesTest, FilesMadeAtTheFirstStartAreTheUsersAloneAndASaveKeepsAMode) {
    StartProgram();
    EXPECT_EQ(ModeOf(ProgramFile(kListFile)), 0600u);
    EXPECT_EQ(ModeOf(ProgramFile(kSignatureFile)), 0600u);
    EXPECT_EQ(ModeOf(root_ / "store.db"), 0600u);
    EXPECT_EQ(ModeOf(root_ / "fs"), 0700u);
    EXPECT_EQ(ModeOf(root_ / "run"), 0700u);
    // The user opened the lists to the group: the save replaces the file, not the mode.
    ASSERT_EQ(chmod(ProgramFile(kListFile).c_str(), 0640), 0);
    ASSERT_NO_FATAL_FAILURE(ChangeSignature(kNewSignatureTyped));
    ASSERT_NO_FATAL_FAILURE(ExitByMenu());
    EXPECT_EQ(handset::faults::CallCount("MoveFileExW"), 2u);
    EXPECT_EQ(ModeOf(ProgramFile(kListFile)), 0640u);
    EXPECT_EQ(ModeOf(ProgramFile(kSignatureFile)), 0600u);
}

TEST_F(ProgramFilesTest, APlantedTemporaryLinkIsReplacedAndItsTargetLeftAlone) {
    const std::filesystem::path outside = root_ / "outside.txt";
    std::ofstream(outside) << "someone else's";
    WriteProgramFile(kListFile, kNewLists);
    std::filesystem::create_symlink(outside, ProgramFile(std::string(kListFile) + ".new"));
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ExitByMenu());
    EXPECT_EQ(ErrorBoxes(), std::vector<std::u16string>{});
    EXPECT_EQ(ReadProgramFile(kListFile), kNewLists);
    EXPECT_FALSE(std::filesystem::is_symlink(ProgramFile(kListFile)));
    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
    EXPECT_EQ(ProgramDirectoryNames(), (std::set<std::string>{kListFile, kSignatureFile}));
}

TEST_F(ProgramFilesTest, AListLinkLeadingOutOfTheDeviceIsAFileThatCannotBeOpened) {
    // Dangling: a start that followed it would make its target outside fs/.
    const std::filesystem::path target = root_ / "made-outside.dat";
    std::filesystem::create_symlink(target, ProgramFile(kListFile));
    StartProgram();
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ErrorBoxes(), std::vector<std::u16string>{kListBox});
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_symlink(ProgramFile(kListFile)));
}

TEST_F(ProgramFilesTest, ASignatureLinkInsideTheDeviceIsReadAndWrittenThrough) {
    std::filesystem::create_directories(root_ / "fs" / "Shared");
    std::ofstream(root_ / "fs" / "Shared" / "sig.dat") << kOldSignature;
    std::filesystem::create_symlink("../../Shared/sig.dat", ProgramFile(kSignatureFile));
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ChangeSignature(kNewSignatureTyped));
    ASSERT_NO_FATAL_FAILURE(ExitByMenu());
    EXPECT_EQ(ErrorBoxes(), std::vector<std::u16string>{});
    EXPECT_TRUE(std::filesystem::is_symlink(ProgramFile(kSignatureFile)));
    std::ifstream in(root_ / "fs" / "Shared" / "sig.dat");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kNewSignature);
}

} // namespace
