// _wfopen, fgetws, fputws: modes, line splitting, end of file and failing opens.
#include <string>
#include <sys/stat.h>
#include <vector>

#include "device_files.h"
#include "wcrt.h"

namespace {

using CrtStream = DeviceFiles;

// Reads the whole stream with a buffer of n units; each element is one fgetws result.
std::vector<std::u16string> ReadPieces(FILE* f, int n) {
    std::vector<std::u16string> pieces;
    // The buffer starts full of '#' and c_str() stops at the first zero unit, so a piece shows
    // exactly what was terminated. Content with zero units needs a direct fgetws, since a piece
    // would be cut there.
    std::u16string buf(static_cast<size_t>(n), u'#');
    while (fgetws(buf.data(), n, f) != nullptr) {
        pieces.emplace_back(buf.c_str());
        // With n of 1, fgetws keeps returning an empty string and consumes nothing, so the loop
        // would not end without this limit.
        if (pieces.size() > 10000) {
            ADD_FAILURE() << "fgetws does not come to an end";
            break;
        }
    }
    return pieces;
}

// One open of f.txt. For a refused open only the file's existence is checked, and write and after
// come into play once the open succeeds.
struct ModeCase {
    const WCHAR* mode;
    const char* before; // the file's content before the open, or null for no file
    bool opens;
    const WCHAR* write; // written with fputws after the open, or null
    const char* after;  // the file's content after fclose
};

TEST_F(CrtStream, OpenModes) {
    // The rows separate truncating, appending and overwriting: over "old", "w" with no write
    // leaves "", "a" adds to give "oldnew", and "r+" writes "N" over the first byte to give "Nld".
    // Mode strings such as "", "rw", "w+z" and "rx" are refused, and "w+x" is refused when the
    // file exists.
    const ModeCase cases[] = {
        {u"r", nullptr, false, nullptr, nullptr},   {u"r", "old", true, nullptr, "old"},
        {u"rt", "old", true, nullptr, "old"},       {u"w", nullptr, true, u"new", "new"},
        {u"w", "old content", true, u"new", "new"}, {u"w", "old", true, nullptr, ""},
        {u"w+", "old", true, nullptr, ""},          {u"w+", nullptr, true, u"new", "new"},
        {u"a", "old", true, u"new", "oldnew"},      {u"a", nullptr, true, u"new", "new"},
        {u"r+", "old", true, u"N", "Nld"},          {u"wb", "old", true, u"x", "x"},
        {u"x", "old", false, nullptr, "old"},       {u"", "old", false, nullptr, "old"},
        {u"rw", "old", false, nullptr, "old"},      {u"w+z", "old", false, nullptr, "old"},
        {u"wx", nullptr, true, u"new", "new"},      {u"w+x", "old", false, nullptr, "old"},
        {u"rx", "old", false, nullptr, "old"},      {u"ax", "old", false, nullptr, "old"},
    };
    for (const ModeCase& c : cases) {
        // Each case begins without a file, so what the previous mode left behind cannot pass for
        // this one's content.
        std::filesystem::remove(HostPath("f.txt"));
        if (c.before != nullptr) {
            WriteBytes("f.txt", c.before);
        }
        std::u16string mode(c.mode);
        std::string label(mode.begin(), mode.end());
        FILE* f = _wfopen(u"\\f.txt", c.mode);
        EXPECT_EQ(f != nullptr, c.opens) << label;
        // A refused open must neither create the file nor remove it, so its existence has to match
        // the state before the call.
        if (f == nullptr) {
            EXPECT_EQ(std::filesystem::exists(HostPath("f.txt")), c.before != nullptr) << label;
            continue;
        }
        if (c.write != nullptr) {
            EXPECT_EQ(fputws(c.write, f), 0) << label;
        }
        // Closing flushes the stream, so the bytes on disk can be compared only after this.
        EXPECT_EQ(fclose(f), 0) << label;
        EXPECT_EQ(ReadBytes("f.txt"), c.after) << label;
    }
}

TEST_F(CrtStream, UpdateModeReadsBackWhatItWrote) {
    FILE* f = _wfopen(u"\\f.txt", u"w+");
    ASSERT_NE(f, nullptr);
    WCHAR buf[16];
    EXPECT_EQ(fgetws(buf, 16, f), nullptr); // created empty
    // Output may follow input here without a positioning call because the read just before met the
    // end of the file.
    EXPECT_EQ(fputws(u"one\ntwo\n", f), 0);
    // C requires a flush or a positioning call between writing and reading on an update stream.
    // rewind also clears the end-of-file mark left by the first read.
    rewind(f);
    EXPECT_EQ(ReadPieces(f, 16), (std::vector<std::u16string>{u"one\n", u"two\n"}));
    fclose(f);
}

TEST_F(CrtStream, PathsGoThroughTheDeviceFileSystem) {
    // The directory has to be there first: opening a file for writing does not create missing
    // directories, as the second half of this test checks.
    std::filesystem::create_directories(HostPath("Program Files/Vantorel"));
    FILE* f = _wfopen(u"\\Program Files\\Vantorel\\maillist.dat", u"w+");
    ASSERT_NE(f, nullptr);
    fputws(u"Work|Ann;555\n", f);
    fclose(f);
    EXPECT_EQ(ReadBytes("Program Files/Vantorel/maillist.dat"), "Work|Ann;555\n");

    EXPECT_EQ(_wfopen(u"\\No Such Directory\\file.dat", u"w"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(HostPath("No Such Directory")));
    // A path that climbs with ".." is refused. The file is looked for both in root_ and in its
    // parent, so a climb to either level would show.
    EXPECT_EQ(_wfopen(u"\\..\\..\\escape.dat", u"w"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(root_ / "escape.dat"));
    EXPECT_FALSE(std::filesystem::exists(root_.parent_path() / "escape.dat"));
}

TEST_F(CrtStream, FailingOpensByMode) {
    WriteBytes("f.txt", "old");
    // The part after '@' limits the fault to opens with that mode, so the later open with "r"
    // still succeeds.
    handset::faults::Add({"_wfopen@w+", 0, 0});
    EXPECT_EQ(_wfopen(u"\\f.txt", u"w+"), nullptr);
    EXPECT_EQ(ReadBytes("f.txt"), "old"); // a failed open truncates nothing
    FILE* f = _wfopen(u"\\f.txt", u"r");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // Failed opens are counted too, and each open counts under its mode and under the plain name:
    // one "w+" and one "r" make two.
    EXPECT_EQ(handset::faults::CallCount("_wfopen@w+"), 1u);
    EXPECT_EQ(handset::faults::CallCount("_wfopen@r"), 1u);
    EXPECT_EQ(handset::faults::CallCount("_wfopen"), 2u);
}

TEST_F(CrtStream, FailingOpenOnTheNthCall) {
    // The 2 picks the second call, whatever its mode or path: a.txt and c.txt open, b.txt fails
    // and is not created.
    handset::faults::Add({"_wfopen", 2, 0});
    FILE* first = _wfopen(u"\\a.txt", u"w");
    FILE* second = _wfopen(u"\\b.txt", u"w");
    FILE* third = _wfopen(u"\\c.txt", u"w");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_FALSE(std::filesystem::exists(HostPath("b.txt")));
    // The checks above do not stop the test, so either stream may be null here, and fclose must
    // not be given null.
    for (FILE* f : {first, third}) {
        if (f != nullptr) {
            fclose(f);
        }
    }
}

// n is the buffer size in units and includes the terminator, so a piece holds at most n - 1 units.
struct SplitCase {
    const char* what;
    std::string content;
    int n;
    std::vector<std::u16string> pieces;
};

std::u16string Repeat(char16_t c, size_t n) {
    return std::u16string(n, c);
}

TEST_F(CrtStream, LineSplitting) {
    // Read with n = 1024, these 2,500 units come as 1023, 1023 and 454, and the last piece also
    // takes the newline. The cuts fall inside the runs of x, y and z, so a lost or repeated unit
    // changes a piece.
    const std::u16string longLine = Repeat(u'x', 1000) + Repeat(u'y', 1000) + Repeat(u'z', 500);
    const std::string longBytes(longLine.begin(), longLine.end());
    // The rows close to the limit count the terminator: 1022 characters, a newline and the
    // terminator fill 1024 units exactly, while 1023 characters push the newline into a piece of
    // its own. In the last row n = 3 leaves room for two units, so two é fit although they take
    // four bytes.
    const SplitCase cases[] = {
        {"empty file", "", 1024, {}},
        {"lines keep their newline", "Work|Ann;555\nHome\n", 1024, {u"Work|Ann;555\n", u"Home\n"}},
        {"last line without newline", "one\ntwo", 1024, {u"one\n", u"two"}},
        {"empty lines", "\n\nx\n", 1024, {u"\n", u"\n", u"x\n"}},
        {"2,500 characters in pieces of 1023",
         longBytes + "\nnext\n",
         1024,
         {longLine.substr(0, 1023), longLine.substr(1023, 1023), longLine.substr(2046) + u"\n",
          u"next\n"}},
        {"1023 characters: the newline comes alone",
         std::string(1023, 'a') + "\n",
         1024,
         {Repeat(u'a', 1023), u"\n"}},
        {"1022 characters and the newline fit",
         std::string(1022, 'a') + "\n",
         1024,
         {Repeat(u'a', 1022) + u"\n"}},
        {"signature buffer of 50", "Best regards\nAnn\n", 50, {u"Best regards\n", u"Ann\n"}},
        {"49 characters then more", std::string(52, 's') + "\n", 50, {Repeat(u's', 49), u"sss\n"}},
        {"units, not bytes", "\xC3\xA9\xC3\xA9\xC3\xA9\n", 3, {u"éé", u"é\n"}},
    };
    for (const SplitCase& c : cases) {
        WriteBytes("f.txt", c.content);
        FILE* f = _wfopen(u"\\f.txt", u"r");
        ASSERT_NE(f, nullptr) << c.what;
        EXPECT_EQ(ReadPieces(f, c.n), c.pieces) << c.what;
        // fgetws returns null for an error as well, so this confirms that the loop stopped at the
        // end of the file, even for an empty one.
        EXPECT_NE(feof(f), 0) << c.what;
        fclose(f);
    }
}

TEST_F(CrtStream, EndOfFileIsSeenByFeof) {
    WriteBytes("f.txt", "one\ntwo");
    FILE* f = _wfopen(u"\\f.txt", u"r");
    ASSERT_NE(f, nullptr);
    WCHAR buf[16];
    ASSERT_NE(fgetws(buf, 16, f), nullptr);
    EXPECT_EQ(feof(f), 0); // stopped at the newline, the end not yet reached
    ASSERT_NE(fgetws(buf, 16, f), nullptr);
    EXPECT_EQ(std::u16string(buf), u"two");
    EXPECT_NE(feof(f), 0); // the last line ended at the end of the file
    EXPECT_EQ(fgetws(buf, 16, f), nullptr);
    EXPECT_NE(feof(f), 0);
    fclose(f);
}

TEST_F(CrtStream, OneUnitBufferReadsNothing) {
    WriteBytes("f.txt", "ab\n");
    FILE* f = _wfopen(u"\\f.txt", u"r");
    ASSERT_NE(f, nullptr);
    WCHAR buf[4] = {u'#', u'#', u'#', u'#'};
    // A buffer of one unit has room for the terminator alone, so the call succeeds with an empty
    // string and must leave buf[1] untouched.
    EXPECT_EQ(fgetws(buf, 1, f), buf);
    EXPECT_EQ(buf[0], u'\0');
    EXPECT_EQ(buf[1], u'#');
    EXPECT_EQ(fgetws(buf, 0, f), nullptr);
    // The whole line is still there, so neither the call with 1 nor the call with 0 took anything
    // from the stream.
    EXPECT_EQ(ReadPieces(f, 4), (std::vector<std::u16string>{u"ab\n"}));
    fclose(f);
}

TEST_F(CrtStream, NulByteStaysInsideTheLine) {
    // The length is given because the literal holds a zero byte: four bytes for the first line and
    // five for "next\n" make 9.
    WriteBytes("f.txt", std::string("a\0b\nnext\n", 9));
    FILE* f = _wfopen(u"\\f.txt", u"r");
    ASSERT_NE(f, nullptr);
    WCHAR buf[16];
    std::fill(std::begin(buf), std::end(buf), u'#');
    ASSERT_EQ(fgetws(buf, 16, f), buf);
    // Five units are compared by length: the four of the line, with the zero in the middle, and
    // the terminator behind the newline.
    EXPECT_EQ(std::u16string(buf, 5), std::u16string(u"a\0b\n\0", 5));
    ASSERT_EQ(fgetws(buf, 16, f), buf);
    EXPECT_EQ(std::u16string(buf), u"next\n");
    EXPECT_EQ(fgetws(buf, 16, f), nullptr);
    fclose(f);
}

TEST_F(CrtStream, SurrogatePairsAreNotSplitWhenAvoidable) {
    const std::string grin = "\xF0\x9F\x98\x80"; // U+1F600
    // A pair needs two free units besides the terminator. With n = 3 and 'a' already stored, one
    // unit is left, so the call returns "a" early and the pair opens the next piece. With n = 2 a
    // pair can never fit, so its halves come in two calls; waiting would make no progress.
    const SplitCase cases[] = {
        {"room for the pair", "a" + grin + "\n", 4, {u"a\U0001F600", u"\n"}},
        {"one unit left: the pair waits", "a" + grin + "b", 3, {u"a", u"\U0001F600", u"b"}},
        {"one-unit buffer: halves in turn", grin + "\n", 2, {u"\xD83D", u"\xDE00", u"\n"}},
        {"pair at the end of the file", grin, 2, {u"\xD83D", u"\xDE00"}},
    };
    for (const SplitCase& c : cases) {
        WriteBytes("f.txt", c.content);
        FILE* f = _wfopen(u"\\f.txt", u"r");
        ASSERT_NE(f, nullptr) << c.what;
        EXPECT_EQ(ReadPieces(f, c.n), c.pieces) << c.what;
        fclose(f);
    }
}

TEST_F(CrtStream, WrongDirectionFails) {
    WriteBytes("f.txt", "old\n");
    FILE* reading = _wfopen(u"\\f.txt", u"r");
    ASSERT_NE(reading, nullptr);
    // The stream was opened for reading only, so the write reports EOF and the file keeps its
    // content.
    EXPECT_EQ(fputws(u"new", reading), EOF);
    fclose(reading);
    EXPECT_EQ(ReadBytes("f.txt"), "old\n");

    FILE* writing = _wfopen(u"\\g.txt", u"w");
    ASSERT_NE(writing, nullptr);
    WCHAR buf[8];
    EXPECT_EQ(fgetws(buf, 8, writing), nullptr);
    fclose(writing);
}

// --- Text mode: a CRLF written elsewhere is a line end --------------------------------

TEST_F(CrtStream, TextModeTakesCrLfAsTheNewline) {
    struct Case {
        const char* what;
        const WCHAR* mode;
        std::string content;
        int n;
        std::vector<std::u16string> pieces;
    };
    // In text mode a CR is dropped only when a newline follows directly: "a\r\r\n" loses the
    // second CR and keeps the first. The merged newline counts as one unit, so "ab\r\n" fits n = 4
    // with its terminator, while with n = 3 the newline comes alone. In the last row the character
    // read after the CR takes four bytes and must not be lost.
    const Case cases[] = {
        {"CRLF lines", u"r", "Work|Ann;555\r\nHome\r\n", 1024, {u"Work|Ann;555\n", u"Home\n"}},
        {"\"t\" is text too", u"rt", "a\r\nb", 1024, {u"a\n", u"b"}},
        {"binary keeps the CR", u"rb", "a\r\nb", 1024, {u"a\r\n", u"b"}},
        {"a lone CR is a character", u"r", "a\rb\n", 1024, {u"a\rb\n"}},
        {"a CR before a CRLF stays", u"r", "a\r\r\n", 1024, {u"a\r\n"}},
        {"a CR at the end of the file stays", u"r", "a\r", 1024, {u"a\r"}},
        {"CRLF takes one unit of the buffer", u"r", "ab\r\ncd", 4, {u"ab\n", u"cd"}},
        {"CRLF after a full buffer", u"r", "ab\r\n", 3, {u"ab", u"\n"}},
        {"a CR before a character above the BMP",
         u"r",
         "a\r\xF0\x9F\x98\x80\n",
         1024,
         {u"a\r\U0001F600\n"}},
    };
    for (const Case& c : cases) {
        WriteBytes("f.txt", c.content);
        FILE* f = _wfopen(u"\\f.txt", c.mode);
        ASSERT_NE(f, nullptr) << c.what;
        EXPECT_EQ(ReadPieces(f, c.n), c.pieces) << c.what;
        EXPECT_EQ(ferror(f), 0) << c.what;
        fclose(f);
    }
}

TEST_F(CrtStream, TextModeWritesNewlinesAndKeepsACrBeforeOne) {
    FILE* text = _wfopen(u"\\text.txt", u"w");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(fputws(u"one\ntwo\r\nthree\r", text), 0);
    fclose(text);
    // A text write puts one more CR before a newline that already follows a CR. Reading merges one
    // CR with the newline, so "two\r\n" comes back unchanged; written as it stood, it would come
    // back as "two\n".
    EXPECT_EQ(ReadBytes("text.txt"), "one\ntwo\r\r\nthree\r");
    FILE* back = _wfopen(u"\\text.txt", u"r");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ReadPieces(back, 64),
              (std::vector<std::u16string>{u"one\n", u"two\r\n", u"three\r"}));
    fclose(back);

    FILE* binary = _wfopen(u"\\binary.txt", u"wb");
    ASSERT_NE(binary, nullptr);
    // In binary mode nothing is added, so the CR and the newline reach the disk as given.
    EXPECT_EQ(fputws(u"two\r\n", binary), 0);
    fclose(binary);
    EXPECT_EQ(ReadBytes("binary.txt"), "two\r\n");
}

// --- A read error is told from the end of the file ---------------------------------------

TEST_F(CrtStream, AFailingReadIsAnErrorNotTheEnd) {
    WriteBytes("f.txt", "one\ntwo\nthree\n");
    // The part after '@' is the file's name here, and the 2 makes its second read fail.
    handset::faults::Add({"fgetws@f.txt", 2, 0});
    FILE* f = _wfopen(u"\\f.txt", u"r");
    ASSERT_NE(f, nullptr);
    WCHAR buf[16];
    ASSERT_NE(fgetws(buf, 16, f), nullptr);
    EXPECT_EQ(std::u16string(buf), u"one\n");
    EXPECT_EQ(ferror(f), 0);
    EXPECT_EQ(fgetws(buf, 16, f), nullptr);
    EXPECT_NE(ferror(f), 0);
    // feof stays zero after the failure, so a caller that loops until null can tell a broken read
    // from a finished file by asking ferror.
    EXPECT_EQ(feof(f), 0);
    EXPECT_EQ(fgetws(buf, 16, f), nullptr); // the stream stays broken
    EXPECT_EQ(fclose(f), 0);
    EXPECT_EQ(ReadBytes("f.txt"), "one\ntwo\nthree\n");
    // The call on the already broken stream is counted as well: one good read, the injected
    // failure and the one after it.
    EXPECT_EQ(handset::faults::CallCount("fgetws@f.txt"), 3u);
}

TEST_F(CrtStream, ADirectoryOpensButCannotBeRead) {
    std::filesystem::create_directory(HostPath("dir.dat"));
    FILE* f = _wfopen(u"\\dir.dat", u"r");
    ASSERT_NE(f, nullptr);
    WCHAR buf[16];
    EXPECT_EQ(fgetws(buf, 16, f), nullptr);
    // The open succeeds, so the problem shows only at the first read, as a stream error and not as
    // an empty file.
    EXPECT_NE(ferror(f), 0);
    fclose(f);
}

// --- Files made by the handset are the user's, and stay inside the device -----------------

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat status {};
    // lstat describes the path itself and does not follow a link to its target.
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits, so the
    // result compares directly with 0600.
    return status.st_mode & 07777;
}

TEST_F(CrtStream, FilesAreMadeForTheUserAlone) {
    for (const WCHAR* mode : {u"w", u"w+x", u"a"}) {
        // The file has to be gone so that each mode creates it; "w+x" would fail on an existing
        // one.
        std::filesystem::remove(HostPath("f.txt"));
        FILE* f = _wfopen(u"\\f.txt", mode);
        ASSERT_NE(f, nullptr);
        fclose(f);
        EXPECT_EQ(ModeOf(HostPath("f.txt")), 0600u);
    }
    // An existing file keeps the mode it has.
    ASSERT_EQ(chmod(HostPath("f.txt").c_str(), 0640), 0);
    // "w" empties the existing file but does not make a new one, so the 0640 set above survives.
    FILE* f = _wfopen(u"\\f.txt", u"w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(ModeOf(HostPath("f.txt")), 0640u);
}

TEST_F(CrtStream, ALinkOutOfTheDeviceIsNeverOpened) {
    const std::filesystem::path outside = root_ / "outside.txt";
    for (const WCHAR* mode : {u"r", u"r+", u"w", u"w+", u"a", u"w+x"}) {
        std::u16string text(mode);
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the link is opened. It is written anew for each mode.
        std::ofstream(outside) << "someone else's";
        // create_symlink fails if the name is taken, so the previous link goes first. remove
        // deletes the link and not the file it points to.
        std::filesystem::remove(HostPath("planted.dat"));
        std::filesystem::create_symlink(outside, HostPath("planted.dat"));
        EXPECT_EQ(_wfopen(u"\\planted.dat", mode), nullptr);
        std::ifstream in(outside);
        // Unchanged content shows that the refused open neither truncated the target, as "w"
        // might, nor wrote to it.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
    }
    // A dangling one is not followed to make its target either.
    std::filesystem::remove(HostPath("planted.dat"));
    std::filesystem::create_symlink(root_ / "made.txt", HostPath("planted.dat"));
    EXPECT_EQ(_wfopen(u"\\planted.dat", u"w+"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(root_ / "made.txt"));
}

TEST_F(CrtStream, ALinkInsideTheDeviceIsFollowed) {
    std::filesystem::create_directories(HostPath("shared"));
    WriteBytes("shared/lists.dat", "A\n");
    // A relative link target is resolved from the directory that holds the link, so this one leads
    // to shared/lists.dat inside the device.
    std::filesystem::create_symlink("shared/lists.dat", HostPath("maillist.dat"));
    FILE* f = _wfopen(u"\\maillist.dat", u"a");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fputws(u"B\n", f), 0);
    fclose(f);
    EXPECT_EQ(ReadBytes("shared/lists.dat"), "A\nB\n");
    // An exclusive file is never made through a link, even one inside the device.
    EXPECT_EQ(_wfopen(u"\\maillist.dat", u"wx"), nullptr);
    EXPECT_EQ(ReadBytes("shared/lists.dat"), "A\nB\n");
}

} // namespace
