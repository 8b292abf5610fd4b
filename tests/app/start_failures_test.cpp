// Start-ups that fail: each ends with 0, leaves no window and no heap block behind, and
// writes neither of the two files that it could not have read completely.
#include <windows.h>

#include <functional>
#include <ostream>

#include "common/shell.h"
#include "handset/faults.h"
#include "handset/heap.h"
#include "handset/message_boxes.h"
#include "program_test.h"
#include "resources/resource_ids.h"

namespace {

using nlohmann::json;

// What a start reads and an orderly exit writes back differently (see start_up_test.cpp).
const char kLists[] = "A\nB\nC\n";
const char kSignature[] = "Hello";

struct FailedStartCase {
    const char* name;
    std::function<void()> prepare;
    const char* lists;                 // maillist.dat as the start finds it
    std::vector<std::u16string> boxes; // what the start shows, in order
};

std::ostream& operator<<(std::ostream& out, const FailedStartCase& c) {
    return out << c.name;
}

void Fail(const char* rule) {
    ASSERT_TRUE(handset::faults::AddFromText(rule)) << rule;
}

class AppFailedStart : public ProgramTest, public ::testing::WithParamInterface<FailedStartCase> {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        handset::user::AutoAnswerMessageBoxes(true);
        handset::user::ClearRecordedMessageBoxes();
    }
};

TEST_P(AppFailedStart, EndsWithZeroAndLeavesBothFilesAsTheyWere) {
    WriteProgramFile("maillist.dat", GetParam().lists);
    WriteProgramFile("signature.dat", kSignature);
    GetParam().prepare();
    StartProgram();

    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(MainWindow(), nullptr);
    std::vector<std::u16string> boxes;
    for (const auto& box : handset::user::RecordedMessageBoxes()) {
        EXPECT_EQ(box.caption, u"Error Msg");
        boxes.push_back(box.text);
    }
    EXPECT_EQ(boxes, GetParam().boxes);
    EXPECT_EQ(ReadProgramFile("maillist.dat"), GetParam().lists);
    EXPECT_EQ(ReadProgramFile("signature.dat"), kSignature);
    EXPECT_EQ(ListTable, nullptr);
    EXPECT_EQ(NormalFont, nullptr);
    EXPECT_EQ(handset::heap::LiveBlocks(), 0u);
}

// A string that is there but empty loads as nothing, like a missing one.
void RemoveMainCaption() {
    const RESOURCE_ENTRY empty = {RT_STRING, MAKEINTRESOURCE(IDS_MAIN_CAPTION), u"", 0};
    ASSERT_TRUE(RegisterResources(nullptr, &empty, 1));
}

INSTANTIATE_TEST_SUITE_P(
    App, AppFailedStart,
    ::testing::Values(
        FailedStartCase{"MainCaptionMissing", RemoveMainCaption, kLists, {}},
        FailedStartCase{"MutexCannotBeCreated", [] { Fail("CreateMutexW"); }, kLists, {}},
        FailedStartCase{"ClassCannotBeRegistered", [] { Fail("RegisterClassW"); }, kLists, {}},
        FailedStartCase{"WindowCannotBeCreated", [] { Fail("CreateWindowExW:1"); }, kLists, {}},
        FailedStartCase{"SoftKeyBarFails", [] { Fail("SHCreateMenuBar"); }, kLists, {}},
        FailedStartCase{
            "ListFileCorrupt", [] {}, "A\nB|Ann\n", {u"List name: \"B\" is corrupted!!!"}},
        FailedStartCase{"LoaderThreadCannotStart", [] { Fail("CreateThread"); }, kLists, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppFailedStart, MissingMainCaptionEndsBeforeTheInstanceCheck) {
    RemoveMainCaption();
    StartProgram();
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(handset::faults::CallCount("CreateMutexW"), 0u);
}

// Without a list table the window comes up, but reads neither file nor any folder.
TEST_F(AppFailedStart, WithoutListTableTheWindowComesUpEmptyAndWritesNothing) {
    WriteProgramFile("maillist.dat", kLists);
    WriteProgramFile("signature.dat", kSignature);
    Fail("LocalAlloc@2216");
    StartProgram();

    auto boxes = handset::user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Failed to initialize the mailing list. Out of memory");
    EXPECT_EQ(boxes[0].caption, u"Error Msg");
    EXPECT_EQ(boxes[0].type, static_cast<unsigned>(MB_ICONWARNING));
    EXPECT_TRUE(boxes[0].owned);
    EXPECT_EQ(handset::faults::CallCount("CreateThread"), 0u);

    json dump = Dump();
    EXPECT_EQ(dump["caption"], "SMS: Inbox");
    ASSERT_EQ(dump["windows"].size(), 1u);
    for (const json& child : dump["windows"][0]["children"]) {
        if (child["class"] == "SysListView32") {
            EXPECT_EQ(child["visible"], false);
        }
    }

    handset::user::ClearRecordedMessageBoxes();
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(u"Menu/About"));
    boxes = handset::user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"\nMail List : 0 KB\n"), std::u16string::npos);

    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(u"Menu/Exit"));
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ReadProgramFile("maillist.dat"), kLists);
    EXPECT_EQ(ReadProgramFile("signature.dat"), kSignature);
    EXPECT_EQ(handset::heap::LiveBlocks(), 0u);
}

// The soft-key bar is the first step: nothing else of the window is made.
TEST_F(AppFailedStart, SoftKeyBarFailingCreatesNothingElse) {
    Fail("SHCreateMenuBar");
    StartProgram();
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(handset::faults::CallCount("LocalAlloc@2216"), 0u);
    EXPECT_TRUE(handset::user::RecordedMessageBoxes().empty());
    EXPECT_FALSE(std::filesystem::exists(ProgramFile("maillist.dat")));
}

} // namespace
