/*
 * Checks what ReportError puts in its message box and what ProgramDirectory writes into a MAX_PATH
 * buffer. The fixture answers each box at once and records it, so a test calls ReportError and
 * then reads the caption, text, style and owner from Boxes().
 */
#include <windows.h>

#include <wcrt.h>

#include <string>

#include "common/shell.h"
#include "program_files_test.h"

namespace {

using ReportErrorTest = ProgramFilesTest;
using ProgramDirectoryTest = ProgramFilesTest;

TEST_F(ReportErrorTest, ShowsTheFormattedTextAsAWarningTitledErrorMsg) {
    EXPECT_EQ(ReportError(nullptr, TEXT("List name: \"%s\" is corrupted!!!"), TEXT("Family")),
              IDOK);

    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Error Msg");
    EXPECT_EQ(boxes[0].text, u"List name: \"Family\" is corrupted!!!");
    EXPECT_EQ(boxes[0].type, static_cast<unsigned>(MB_ICONWARNING));
    EXPECT_FALSE(boxes[0].owned);
}

TEST_F(ReportErrorTest, BoxIsOwnedByTheWindowGiven) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"Owner";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    HWND owner =
        CreateWindowExW(0, u"Owner", u"", 0, 0, 0, 176, 180, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);

    ReportError(owner, TEXT("Failed to open list file!"));

    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].owned);
    DestroyWindow(owner);
}

TEST_F(ReportErrorTest, ShowsDataPassedThroughPercentSLiterally) {
    // The argument holds percent signs of its own. Formatting the finished text a second time
    // would read them as conversions with no arguments behind them.
    ReportError(nullptr, TEXT("%s"), TEXT("100%s done %n %d"));

    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"100%s done %n %d");
}

TEST_F(ReportErrorTest, CutsATextLongerThan511Characters) {
    std::u16string data(600, u'x');
    // Indexes 510 and 511 are marked to show the exact cut: y is the 511th character and the last
    // one kept, z the first one dropped.
    data[510] = u'y';
    data[511] = u'z';
    ReportError(nullptr, TEXT("%s"), data.c_str());

    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::u16string(510, u'x') + u"y");
}

TEST_F(ProgramDirectoryTest, IsTheExecutablesDirectoryWithItsBackslash) {
    WCHAR buffer[MAX_PATH] = {};
    ProgramDirectory(buffer);
    EXPECT_EQ(std::u16string(buffer), u"\\Program Files\\Vantorel\\");
}

TEST_F(ProgramDirectoryTest, LeavesTheBufferEmptyWithoutABackslash) {
    // A module the kernel does not know gives no path at all, hence no backslash.
    HINSTANCE__ unknownModule{};
    ProgramInstance = &unknownModule;
    WCHAR buffer[MAX_PATH] = {};
    ProgramDirectory(buffer);
    // Reset before the checks, because the global points at a local variable and would dangle in
    // later tests.
    ProgramInstance = nullptr;
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(std::u16string(buffer, MAX_PATH), std::u16string(MAX_PATH, u'\0'));
}

} // namespace
