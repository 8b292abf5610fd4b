// About: the program's name and version, then the memory of each table that exists.
#include <windows.h>

#include <string>
#include <vector>

#include "common/shell.h"
#include "handset/faults.h"
#include "handset/heap.h"
#include "handset/message_boxes.h"
#include "program_test.h"

namespace {

// Splits at line feeds and drops them. What follows the last feed is added even when empty, so
// "a\nb\n" gives "a", "b" and "", and an empty text gives one empty line.
std::vector<std::u16string> Lines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Message boxes are answered automatically here, so a test can choose About and then read the text
// from the record of boxes.
class AppAbout : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        handset::user::AutoAnswerMessageBoxes(true);
    }

    // The About box's text, chosen from the menu and answered at once.
    std::u16string AboutText() {
        // A box recorded earlier would upset the count of one below.
        handset::user::ClearRecordedMessageBoxes();
        ChooseMenuItem(u"Menu/About");
        auto boxes = handset::user::RecordedMessageBoxes();
        EXPECT_EQ(boxes.size(), 1u);
        // EXPECT_EQ does not stop the test, so this keeps boxes[0] from being read when there is
        // none. The empty text then makes a single line, and the caller's check for nine fails.
        if (boxes.empty()) {
            return {};
        }
        EXPECT_EQ(boxes[0].caption, u"About Vantorel");
        EXPECT_EQ(boxes[0].type, static_cast<unsigned>(MB_OK | MB_ICONINFORMATION));
        EXPECT_TRUE(boxes[0].owned);
        return boxes[0].text;
    }
};

TEST_F(AppAbout, NamesTheProgramAndItsVersion) {
    StartProgram();
    std::vector<std::u16string> lines = Lines(AboutText());
    // Nine lines mean eight line feeds. This is an ASSERT because the lines are indexed next.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_NE(lines[0].find(u"Vantorel"), std::u16string::npos);
    EXPECT_EQ(lines[1], u"Version 1.02");
    EXPECT_FALSE(lines[2].empty());
    EXPECT_EQ(lines[3], u"");
    EXPECT_EQ(lines[4], u"Total Memory Usage:");
    EXPECT_EQ(lines[8], u"") << "the text ends with a line feed";
}

TEST_F(AppAbout, TablesNeverAllocatedCountAsZeroWithoutDecimals) {
    // Neither the Inbox's table nor the phone book can be had.
    ASSERT_TRUE(handset::faults::AddFromText("LocalAlloc@1014408"));
    // Both rules are added before the start, as the tables are allocated while the program starts.
    ASSERT_TRUE(handset::faults::AddFromText("LocalAlloc@106504"));
    StartProgram();
    ASSERT_EQ(MessageTable, nullptr);
    ASSERT_EQ(PhoneBook, nullptr);
    std::vector<std::u16string> lines = Lines(AboutText());
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[5], u"SMS  :  0 KB");
    EXPECT_EQ(lines[6], u"Mail List : 2.00 KB");
    EXPECT_EQ(lines[7], u"Contacts : 0 KB");
}

TEST_F(AppAbout, TablesPresentCountInWholeKilobytes) {
    StartProgram();
    ASSERT_NE(MessageTable, nullptr) << "the Inbox was read";
    ASSERT_NE(PhoneBook, nullptr) << "the phone book was loaded";
    std::vector<std::u16string> lines = Lines(AboutText());
    ASSERT_EQ(lines.size(), 9u);
    // The size in the LocalAlloc rules, 1014408 bytes, is 990 KB and 648 bytes over. The rest is
    // dropped before formatting, so the decimals are zeros. For the phone book, 106504 bytes are
    // 104 KB and 8 bytes over.
    EXPECT_EQ(lines[5], u"SMS  :  990.00 KB");
    EXPECT_EQ(lines[6], u"Mail List : 2.00 KB");
    EXPECT_EQ(lines[7], u"Contacts : 104.00 KB");

    ChooseMenuItem(u"Menu/Exit");
    EXPECT_EQ(Finish(), 0);
    // Read after Finish, when the program has ended: both pointers must be cleared and no heap
    // block left.
    EXPECT_EQ(MessageTable, nullptr);
    EXPECT_EQ(PhoneBook, nullptr);
    EXPECT_EQ(handset::heap::LiveBlocks(), 0u);
}

// With only the message table refused, the phone book must still load and be counted at its full
// size.
TEST_F(AppAbout, FailedFolderAllocationLeavesTheOtherTables) {
    ASSERT_TRUE(handset::faults::AddFromText("LocalAlloc@1014408"));
    StartProgram();
    ASSERT_EQ(MessageTable, nullptr);
    std::vector<std::u16string> lines = Lines(AboutText());
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[5], u"SMS  :  0 KB");
    EXPECT_EQ(lines[6], u"Mail List : 2.00 KB");
    EXPECT_EQ(lines[7], u"Contacts : 104.00 KB");
}

TEST_F(AppAbout, ShowsAnInformationBoxThatOkCloses) {
    // Undoes the automatic answer from SetUp, so the box stays open long enough to appear in the
    // dump.
    handset::user::AutoAnswerMessageBoxes(false);
    StartProgram();
    ChooseMenuItem(u"Menu/About");
    nlohmann::json box = Dump()["messagebox"];
    ASSERT_TRUE(box.is_object());
    EXPECT_EQ(box["caption"], "About Vantorel");
    EXPECT_EQ(box["icon"], "information");
    EXPECT_EQ(box["buttons"], nlohmann::json::array({"OK"}));

    Press("SOFT1");
    EXPECT_TRUE(Dump()["messagebox"].is_null());
    // Closing the box must not end the program with it.
    EXPECT_TRUE(driver_->Running());
}

} // namespace
