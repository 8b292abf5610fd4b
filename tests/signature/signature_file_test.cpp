/*
 * Checks how the two signature lines travel between the global SignatureLines and signature.dat,
 * calling LoadSignature and SaveSignature directly without the Options screen. Tables of cases
 * cover each direction, and a round trip with random texts joins them. The order of calls matters:
 * a save writes nothing until a load has found out what is on disk, so tests that expect a write
 * load first. The remaining tests make file operations fail and check that an existing file keeps
 * its bytes and that a single message box appears.
 */
#include <windows.h>

#include <wcrt.h>

#include <random>
#include <string>
#include <vector>

#include "handset/faults.h"
#include "program_files_test.h"
#include "signature/signature.h"

namespace {

// Stands in for the Options screen. wcscpy does not check the size of its target, so the ASSERTs
// come first; "less than" leaves room for the terminating zero.
void SetLines(const std::u16string& line1, const std::u16string& line2) {
    ASSERT_LT(line1.size(), static_cast<size_t>(SIGNATURE_LINE_SIZE));
    ASSERT_LT(line2.size(), static_cast<size_t>(SIGNATURE_LINE_SIZE));
    wcscpy(SignatureLines.line1, line1.c_str());
    wcscpy(SignatureLines.line2, line2.c_str());
}

class SignatureFileTest : public ProgramFilesTest {
  protected:
    std::string Line1() const { return Utf8(SignatureLines.line1); }
    std::string Line2() const { return Utf8(SignatureLines.line2); }

    // Loading and saving report a failure with the same box. The type is compared as a whole, so
    // an added button flag would fail too, and a second box is as wrong as none.
    void ExpectOneBox() const {
        auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, u"Failed to open signature file!");
        EXPECT_EQ(boxes[0].caption, u"Error Msg");
        EXPECT_EQ(boxes[0].type, static_cast<unsigned>(MB_ICONWARNING));
    }
};

// signature.dat contents -> the two lines.
struct LoadCase {
    const char* title;
    std::string file;
    std::u16string line1;
    std::u16string line2;
    // What LoadSignature returns. 0 is no error here, as no box appears: it comes when a first
    // line was read and nothing follows it. "abc\n" gives 0, while "\nText" and the empty file
    // give 1.
    int result;
};

void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.title;
}

std::u16string Repeat(char16_t c, size_t n) {
    return std::u16string(n, c);
}

// One character, but two UTF-16 units and four UTF-8 bytes; the cases that cut at 49 units depend
// on this.
const std::u16string kGrinning = u"\U0001F600";

// A line is cut at 49 units and the rest of it skipped, so an overlong first line does not spill
// into the second. In the second line breaks count too: 30 + 1 + 18 = 49. A pair after 47 units
// just fits; after 48 it would end at 50 and is dropped whole. Texts with zero bytes are built
// with a length, as a plain literal would end at the zero. "A\xFF" and "B" are separate literals
// because B would be read as another hex digit.
const LoadCase kLoadCases[] = {
    {"EmptyFile", "", u"", u"", 1},
    {"TwoLines", "Best regards\nMe", u"Best regards", u"Me", 1},
    {"SecondLineKeepsItsNewline", "One\nTwo\n", u"One", u"Two\n", 1},
    // The Options screen puts further lines into line2; they come back with it.
    {"FurtherLinesBelongToLine2", "Ann\nB\r\r\nC", u"Ann", u"B\r\nC", 1},
    {"LinesAfterTheFirstAllInLine2", "One\nTwo\nThree\n", u"One", u"Two\nThree\n", 1},
    {"OneLineWithoutNewline", "abc", u"abc", u"", 0},
    {"OneLineWithNewline", "abc\n", u"abc", u"", 0},
    {"EmptyFirstLine", "\nText", u"", u"Text", 1},
    {"FirstLineOf49", std::string(49, 'x') + "\nY", Repeat(u'x', 49), u"Y", 1},
    {"LongFirstLineCutTo49", std::string(60, 'x') + "\nY", Repeat(u'x', 49), u"Y", 1},
    {"LongFirstLineAlone", std::string(120, 'x'), Repeat(u'x', 49), u"", 0},
    {"LongSecondLineCut", "a\n" + std::string(60, 'y'), u"a", Repeat(u'y', 49), 1},
    {"LongRestCut", "a\n" + std::string(30, 'y') + "\n" + std::string(30, 'z'), u"a",
     Repeat(u'y', 30) + u"\n" + Repeat(u'z', 18), 1},
    {"Utf8", "M\xC3\xBCller\n\xE4\xB8\xAD\xF0\x9F\x98\x80", u"M\u00FCller", u"\u4E2D" + kGrinning,
     1},
    // Written on another system: CRLF reads as the newline.
    {"CrLfIsALineEnd", "One\r\nTwo\r\n", u"One", u"Two\n", 1},
    {"ByteOrderMarkStartsLine1", "\xEF\xBB\xBFOne\nTwo", u"\uFEFFOne", u"Two", 1},
    {"InvalidBytesReadAsReplacement",
     "A\xFF"
     "B\nC\x80",
     u"A\uFFFDB", u"C\uFFFD", 1},
    // A zero byte ends the text of its line; the line still ends at its newline.
    {"NulByteFirstLeavesLine1Empty", std::string("\0abc\nTwo", 8), u"", u"Two", 1},
    {"NulByteEndsLine1", std::string("ab\0cd\nTwo", 9), u"ab", u"Two", 1},
    {"NulByteEndsLine2", std::string("One\nT\0wo\nThree", 15), u"One", u"T", 1},
    // A cut at 49 units never keeps half of a surrogate pair.
    {"PairEndingAt49Kept", std::string(47, 'a') + "\xF0\x9F\x98\x80\n",
     Repeat(u'a', 47) + kGrinning, u"", 0},
    {"PairAcross49DroppedWhole", std::string(48, 'a') + "\xF0\x9F\x98\x80\nB", Repeat(u'a', 48),
     u"B", 1},
    // Nor a letter without its accent.
    {"AccentAcross49DroppedWhole", std::string(48, 'a') + "e\xCC\x81\nB", Repeat(u'a', 48), u"B",
     1},
};

class LoadSignatureTest : public SignatureFileTest,
                          public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadSignatureTest, ReadsTwoLines) {
    const LoadCase& c = GetParam();
    WriteProgramFile("signature.dat", c.file);

    EXPECT_EQ(LoadSignature(nullptr), c.result);

    EXPECT_EQ(Line1(), Utf8(c.line1));
    EXPECT_EQ(Line2(), Utf8(c.line2));
    EXPECT_TRUE(Boxes().empty());
    // Loading has to leave the bytes alone, even where the lines in memory were cut or had bytes
    // replaced.
    EXPECT_EQ(ReadProgramFile("signature.dat"), c.file);
}

INSTANTIATE_TEST_SUITE_P(SignatureFile, LoadSignatureTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.title); });

// The two lines -> signature.dat bytes.
struct SaveCase {
    const char* title;
    std::u16string line1;
    std::u16string line2;
    std::string file;
};

void PrintTo(const SaveCase& c, std::ostream* out) {
    *out << c.title;
}

// With an empty first line nothing is written at all, so a second line is lost. The newline is a
// bare "\n", but "\r\n" inside the second line gets one more "\r": "B\r\nC" becomes "B\r\r\nC".
// Reading turns "\r\n" into "\n", and the extra "\r" is what brings "B\r\nC" back.
const SaveCase kSaveCases[] = {
    {"TwoLines", u"Best regards", u"Me", "Best regards\nMe"},
    {"SecondLineWithNewline", u"One", u"Two\n", "One\nTwo\n"},
    {"FirstLineAlone", u"One", u"", "One\n"},
    {"NoSignature", u"", u"", ""},
    {"SecondLineWithoutFirstIsLost", u"", u"Lost", ""},
    {"FirstLineOf49", Repeat(u'x', 49), u"", std::string(49, 'x') + "\n"},
    {"BreaksInLine2", u"Ann", u"B\r\nC", "Ann\nB\r\r\nC"},
    {"Utf8", u"M\u00FCller", u"\u4E2D" + kGrinning, "M\xC3\xBCller\n\xE4\xB8\xAD\xF0\x9F\x98\x80"},
};

class SaveSignatureTest : public SignatureFileTest,
                          public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveSignatureTest, WritesLine1ANewlineAndLine2) {
    const SaveCase& c = GetParam();
    WriteProgramFile("signature.dat", "Old\nsignature");
    // Without this load the save would write nothing and the old text would remain. Its own lines
    // are replaced right after.
    LoadSignature(nullptr);
    SetLines(c.line1, c.line2);

    EXPECT_EQ(SaveSignature(nullptr), 1);

    EXPECT_EQ(ReadProgramFile("signature.dat"), c.file);
    EXPECT_TRUE(Boxes().empty());
    // Saving goes through a second file that is renamed over the old one; after success only
    // signature.dat may be left.
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"signature.dat"}) << "no temporary file";
}

INSTANTIATE_TEST_SUITE_P(SignatureFile, SaveSignatureTest, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.title); });

// A missing file counts as an empty signature and not as a failure: the result is 1, no box
// appears, and the file exists afterwards.
TEST_F(SignatureFileTest, MissingFileIsCreatedEmpty) {
    EXPECT_EQ(LoadSignature(nullptr), 1);

    EXPECT_EQ(Line1(), "");
    EXPECT_EQ(Line2(), "");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ReadProgramFile("signature.dat"), "");
}

TEST_F(SignatureFileTest, SavedSignatureReadsBackTheSame) {
    // A fixed seed, so that a failing round comes up again in the next run.
    std::mt19937 random(7);
    // line1 never holds a newline; line2 may hold line breaks anywhere.
    const std::u16string alphabet = u"abcXYZ 019.,!?\t\r\u00E9\u4E2D\uFEFF\uFFFD";
    // The newline is added twice to make breaks more frequent: 2 of 22 characters instead of 1 of
    // 21.
    const std::u16string withBreaks = alphabet + u"\n\n";
    auto text = [&](const std::u16string& from, size_t maximum) {
        // The length runs from 0 to the maximum, both included, so empty second lines occur as
        // well.
        std::u16string t(random() % (maximum + 1), u' ');
        for (char16_t& c : t) {
            c = from[random() % from.size()];
        }
        return t;
    };
    for (int round = 0; round < 200; ++round) {
        // The closing "x" keeps the first line from being empty, which would save as an empty file
        // and lose the second. With up to 48 characters before it, the line reaches 49 at most.
        std::u16string line1 = text(alphabet, 48) + u"x";
        std::u16string line2 = text(withBreaks, 49);
        ASSERT_EQ(LoadSignature(nullptr), 1);
        SetLines(line1, line2);
        ASSERT_EQ(SaveSignature(nullptr), 1);
        std::string file = ReadProgramFile("signature.dat");

        // Clears the globals, so that the texts compared below can only have come from the file.
        SetLines(u"", u"");
        // The result is not checked because it varies: 0 when the random second line is empty,
        // otherwise 1.
        LoadSignature(nullptr);
        ASSERT_EQ(Line1(), Utf8(line1)) << file;
        ASSERT_EQ(Line2(), Utf8(line2)) << file;
        // Leaves an empty file for the next round, whose first load then returns 1.
        WriteProgramFile("signature.dat", "");
    }
}

// The bytes of a start followed by an exit with the signature unchanged: whatever the
// file held, also what no save would write, stays.
const std::string kUnchangedFiles[] = {
    "Best regards\nAnn",
    "Ann\nB\r\r\nC",
    "Best regards\r\nAnn\r\n",
    "\nOrphan",
    "One\nTwo\nThree\nFour\n",
    "\xEF\xBB\xBFOne\n\xFF",
    std::string(60, 'x') + "\n" + std::string(60, 'y'),
};

// Writing these lines out again would change several of the files: "\nOrphan" would become empty,
// and lines of 60 would be cut to 49. The save has to notice that nothing changed since the load
// and still return 1.
TEST_F(SignatureFileTest, UnchangedSignatureLeavesTheFileAsItWas) {
    for (const std::string& bytes : kUnchangedFiles) {
        WriteProgramFile("signature.dat", bytes);
        LoadSignature(nullptr);
        // A rewrite with equal bytes would not show in the contents, so the renames are counted.
        // The count runs on over the loop, hence the comparison with its value before the save.
        size_t moves = handset::faults::CallCount("MoveFileExW");

        EXPECT_EQ(SaveSignature(nullptr), 1);

        EXPECT_EQ(ReadProgramFile("signature.dat"), bytes);
        EXPECT_EQ(handset::faults::CallCount("MoveFileExW"), moves) << bytes << " was rewritten";
    }
}

TEST_F(SignatureFileTest, FirstLineOf49ComesBackWhole) {
    ASSERT_EQ(LoadSignature(nullptr), 1);
    SetLines(Repeat(u'x', 49), u"Two");
    SaveSignature(nullptr);

    LoadSignature(nullptr);

    EXPECT_EQ(Line1(), std::string(49, 'x'));
    EXPECT_EQ(Line2(), "Two");
}

// No load comes first. The save reports 1 and shows no box, yet leaves the file alone, as its
// contents were not read.
TEST_F(SignatureFileTest, NothingIsWrittenBeforeTheFileWasRead) {
    WriteProgramFile("signature.dat", "Old\nsignature");
    SetLines(u"New", u"");

    EXPECT_EQ(SaveSignature(nullptr), 1);

    EXPECT_EQ(ReadProgramFile("signature.dat"), "Old\nsignature");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SignatureFileTest, FileThatCanBeNeitherOpenedNorCreated) {
    // Opening for reading fails first, then creating with "w+". Both have to fail for a load to
    // end without any file.
    handset::faults::Add({"_wfopen@r"});
    handset::faults::Add({"_wfopen@w+"});

    EXPECT_EQ(LoadSignature(nullptr), 0);
    ExpectOneBox();
    EXPECT_FALSE(ProgramFileExists("signature.dat"));

    // With no file there was nothing to lose: the exit writes the signature set since.
    handset::faults::Clear();
    SetLines(u"New", u"");
    EXPECT_EQ(SaveSignature(nullptr), 1);
    EXPECT_EQ(ReadProgramFile("signature.dat"), "New\n");
}

// Differs from the test before in that the file exists. A failed read must not lead on to creating
// it, and the later save must not replace text that was not loaded.
TEST_F(SignatureFileTest, FileThatIsThereButCannotBeReadSurvivesTheRun) {
    WriteProgramFile("signature.dat", "Old\nsignature");
    handset::faults::Add({"_wfopen@r"});

    EXPECT_EQ(LoadSignature(nullptr), 0);
    ExpectOneBox();
    EXPECT_EQ(Line1(), "");
    EXPECT_EQ(handset::faults::CallCount("_wfopen@w+"), 0u) << "\"w+\" would empty it";

    SetLines(u"New", u"");
    SaveSignature(nullptr);
    EXPECT_EQ(ReadProgramFile("signature.dat"), "Old\nsignature");
}

struct SaveFault {
    const char* title;
    // Serves both to set the fault and to ask afterwards how often that call was made.
    const char* rule;
};

void PrintTo(const SaveFault& c, std::ostream* out) {
    *out << c.title;
}

// The three steps of a save in their order: create the second file, write the text, rename it. The
// "x" makes creation fail if the file already exists.
const SaveFault kSaveFaults[] = {
    {"CannotCreate", "_wfopen@w+x"},
    {"CannotWrite", "fputws"},
    {"CannotRename", "MoveFileExW"},
};

class SaveSignatureFaultTest : public SignatureFileTest,
                               public ::testing::WithParamInterface<SaveFault> {};

TEST_P(SaveSignatureFaultTest, KeepsTheOldFile) {
    WriteProgramFile("signature.dat", "Old\nsignature");
    ASSERT_EQ(LoadSignature(nullptr), 1);
    SetLines(u"New", u"lines");
    ASSERT_TRUE(handset::faults::AddFromText(GetParam().rule));

    EXPECT_EQ(SaveSignature(nullptr), 0);

    // Proves that the save really reached the faulty call; otherwise a failure for another reason
    // would pass for this one.
    ASSERT_GT(handset::faults::CallCount(GetParam().rule), 0u)
        << GetParam().rule << " is not consulted while saving";
    ExpectOneBox();
    EXPECT_EQ(ReadProgramFile("signature.dat"), "Old\nsignature");
    // The second file has to be gone after a failure as well, even when it was already created and
    // written.
    EXPECT_EQ(ProgramFiles(), std::vector<std::string>{"signature.dat"});
}

INSTANTIATE_TEST_SUITE_P(SignatureFile, SaveSignatureFaultTest, ::testing::ValuesIn(kSaveFaults),
                         [](const auto& info) { return std::string(info.param.title); });

} // namespace
