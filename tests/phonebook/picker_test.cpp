// The contact picker, opened from the compose screen's Insert Contact: its look, its
// sorted rows with the table re-sorted to match, and what it hands back.
#include <commctrl.h>

#include <gtest/gtest.h>

#include "handset/faults.h"
#include "phone_book_test.h"
#include "resources/resource_ids.h"
#include "screens/compose_fields.h"

namespace {

using handset::sim::NewEntry;
using nlohmann::json;

class PickerTest : public PhoneBookTest {
  protected:
    // New, then Menu › Insert Contact.
    void OpenPicker() {
        // Load() comes back once loading has ended, so the menu item meets no busy box. A failed
        // assertion here leaves only this helper, not the test that called it.
        Load();
        Press("SOFT1");
        ASSERT_EQ(Dump()["caption"], "New SMS");
        ChooseMenuItem(u"Menu/Insert Contact");
    }

    json Child(const json& window, const std::string& className) {
        for (const json& child : window["children"]) {
            if (child["class"] == className) {
                return child;
            }
        }
        ADD_FAILURE() << "no " << className << " in " << window["text"];
        return json::object();
    }
    // The first dumped window is the one in front: the picker while it is open, the compose screen
    // once it has closed, as ToField() relies on.
    json List() { return Child(Dump()["windows"][0], "SysListView32"); }

    // Each row as "name|S" or "name|P".
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        // The named copy keeps the items alive through the loop. Before C++23, a range-for
        // directly over List()["items"] would walk through a temporary that is already destroyed.
        const json list = List();
        for (const json& item : list["items"]) {
            rows.push_back(item["texts"][0].get<std::string>() + "|" +
                           item["texts"][1].get<std::string>());
        }
        return rows;
    }

    // The compose screen's To field, once the picker has closed.
    json ToField() {
        json compose = Dump()["windows"][0];
        EXPECT_EQ(compose["text"], "New SMS");
        for (const json& child : compose["children"]) {
            if (child["id"] == IDC_TO) {
                return child;
            }
        }
        ADD_FAILURE() << "no To field";
        return json::object();
    }
};

TEST_F(PickerTest, ListsThePhoneBookUnderItsTitleWithSelectAndBack) {
    OnSim({{1, "Ann", "+15550101"}});
    OpenPicker();
    json dump = Dump();
    EXPECT_EQ(dump["caption"], "Select a Contact");
    EXPECT_EQ(dump["softkeys"],
              json::parse(R"([{"enabled":true,"text":"Select"},{"enabled":true,"text":"Back"}])"));
    json list = List();
    EXPECT_EQ(list["style"], 0x4001401D | WS_VISIBLE);
    EXPECT_EQ(list["exstyle"], WS_EX_STATICEDGE);
    EXPECT_EQ(list["rect"], json::array({0, 20, 176, 200}));
    EXPECT_TRUE(list["focused"].get<bool>());
    // 144 + 30 = 174, two pixels less than the list's width of 176.
    EXPECT_EQ(list["columns"], json::array({144, 30}));
    ASSERT_EQ(list["items"].size(), 1u);
    EXPECT_EQ(list["items"][0]["state"], LVIS_SELECTED | LVIS_FOCUSED);
    bool drawnAnn = false;
    for (const json& drawn : list["drawn"]) {
        drawnAnn |= drawn["text"] == "Ann" && drawn["font"]["height"] == 17;
    }
    EXPECT_TRUE(drawnAnn) << list["drawn"];
}

// Loaded as Zed (SIM), Amy (phone), Bob (SIM, stored later without location).
TEST_F(PickerTest, SortsTheRowsByNameAndTheTableWithThem) {
    OnSim({{1, "Zed", "+15550101"}});
    InContacts({Contact("Amy", "+15550200")});
    Load();
    std::string error;
    // Stored without a location, Bob gets location 2, and the program appends him behind Amy. The
    // table is now in no name order, which gives the picker something to sort.
    ASSERT_TRUE(Card().Store({std::nullopt, "Bob", "+15550102"}, &error)) << error;
    ASSERT_TRUE(driver_->WaitIdle());
    ASSERT_EQ(Table(), (std::vector<Entry>{SimEntry("Zed", "+15550101", 1),
                                           PhoneEntry("Amy", "+15550200"),
                                           SimEntry("Bob", "+15550102", 2)}));
    Press("SOFT1");
    ChooseMenuItem(u"Menu/Insert Contact");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Amy|P", "Bob|S", "Zed|S"}));
    const std::vector<Entry> sorted = {PhoneEntry("Amy", "+15550200"),
                                       SimEntry("Bob", "+15550102", 2),
                                       SimEntry("Zed", "+15550101", 1)};
    // Select hands back a row's index, which is then used on the table, so rows and entries must
    // have the same order.
    EXPECT_EQ(Table(), sorted);

    // The order stays after the picker, and a later SIM change acts on it.
    Press("SOFT2");
    // Sorting moved location 1 from index 0 to index 2. The update must find the entry by its SIM
    // location and leave Amy and Bob alone.
    ASSERT_TRUE(Card().Store({1, "Zoe", "+15550111"}, &error)) << error;
    ASSERT_TRUE(driver_->WaitIdle());
    EXPECT_EQ(Table(), (std::vector<Entry>{sorted[0], sorted[1], SimEntry("Zoe", "+15550111", 1)}));
}

TEST_F(PickerTest, TableAlreadyInOrderStaysAsItIs) {
    OnSim({{4, "Ann", "+15550104"}, {9, "Bob", "+15550109"}});
    InContacts({Contact("Cleo", "+15550200")});
    OpenPicker();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Ann|S", "Bob|S", "Cleo|P"}));
    EXPECT_EQ(Table(), (std::vector<Entry>{SimEntry("Ann", "+15550104", 4),
                                           SimEntry("Bob", "+15550109", 9),
                                           PhoneEntry("Cleo", "+15550200")}));
}

class PickerColumns : public PickerTest, public ::testing::WithParamInterface<int> {};

TEST_P(PickerColumns, NarrowTheNameColumnFromElevenEntriesOn) {
    std::vector<NewEntry> sim;
    for (int i = 1; i <= GetParam(); ++i) {
        // Counting from 101 gives every name three digits, so the names sort in the order of their
        // locations.
        sim.push_back({i, "Name " + std::to_string(100 + i), "+1555" + std::to_string(i)});
    }
    OnSim(sim);
    OpenPicker();
    // Ten entries keep the name column at 144 and eleven bring it down to 138; the second column
    // stays at 30.
    EXPECT_EQ(List()["columns"], json::array({GetParam() > 10 ? 138 : 144, 30}));
    EXPECT_EQ(List()["items"].size(), static_cast<size_t>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(PhoneBook, PickerColumns, ::testing::Values(0, 10, 11),
                         [](const auto& info) { return std::to_string(info.param) + "Entries"; });

// Sorted, the rows are Amy, Kim, Zed, so one step down is Kim at index 1. In the card's order
// index 1 would be Amy: a picker that sorted its rows but not the table would hand back the wrong
// number.
TEST_F(PickerTest, SelectOnARowAppendsTheNumberOfThatEntry) {
    OnSim({{1, "Zed", "+15550101"}, {2, "Amy", "+15550102"}, {3, "Kim", "+15550103"}});
    OpenPicker();
    Press("DOWN");
    ASSERT_EQ(List()["items"][1]["state"], LVIS_SELECTED | LVIS_FOCUSED);
    Press("SOFT1");
    LockPhoneBook();
    EXPECT_EQ(PhoneBook->picked, 1);
    EXPECT_EQ(Utf8(PhoneBook->entries[1].name), "Kim");
    UnlockPhoneBook();
    EXPECT_EQ(ToField()["text"], "+15550103;");
    // The text is 10 characters long, so the caret stands behind the semicolon, ready for the next
    // number.
    EXPECT_EQ(ToField()["selection"], json::array({10, 10}));
    EXPECT_TRUE(ToField()["focused"].get<bool>());
}

TEST_F(PickerTest, ActionKeySelectsLikeTheSoftKey) {
    OnSim({{1, "Zed", "+15550101"}, {2, "Amy", "+15550102"}});
    OpenPicker();
    Press("ACTION");
    EXPECT_EQ(ToField()["text"], "+15550102;");
}

// With no row to choose, picked is -1 and nothing is appended; DOWN on the empty list must not
// change that.
TEST_F(PickerTest, EmptyPhoneBookHasNoRowsAndSelectChoosesNothing) {
    OpenPicker();
    EXPECT_TRUE(List()["items"].empty());
    Press("DOWN");
    Press("SOFT1");
    LockPhoneBook();
    EXPECT_EQ(PhoneBook->picked, -1);
    UnlockPhoneBook();
    EXPECT_EQ(ToField()["text"], "");
    EXPECT_EQ(ToField()["selection"], json::array({0, 0}));
}

TEST_F(PickerTest, BackLeavesTheToFieldWithTheCaretAtItsStart) {
    OnSim({{1, "Ann", "+15550101"}});
    Load();
    Press("SOFT1");
    // Typing leaves the caret at 3. After Back it is expected at 0, while a choice puts it at the
    // end of the text.
    driver_->Type("123");
    ChooseMenuItem(u"Menu/Insert Contact");
    Press("SOFT2");
    LockPhoneBook();
    EXPECT_EQ(PhoneBook->picked, -1);
    UnlockPhoneBook();
    EXPECT_EQ(ToField()["text"], "123");
    EXPECT_EQ(ToField()["selection"], json::array({0, 0}));
}

// The fault counts calls from the program's start, although it is added when two bars already
// exist, so the third is the picker's. Its failure must lead back to an unchanged compose screen.
TEST_F(PickerTest, WithoutItsSoftKeyBarItShowsMenubarFailedAndChoosesNothing) {
    OnSim({{1, "Ann", "+15550101"}});
    Load();
    Press("SOFT1");
    handset::user::ClearRecordedMessageBoxes();
    // The main window's bar and the compose screen's came first.
    ASSERT_TRUE(handset::faults::AddFromText("SHCreateMenuBar:3"));
    ChooseMenuItem(u"Menu/Insert Contact");
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Error Msg", "Menubar failed", MB_ICONWARNING, true}}));
    EXPECT_EQ(Dump()["caption"], "New SMS");
    EXPECT_EQ(ToField()["text"], "");
}

struct InsertCase {
    const char* name;
    std::string typed;
    std::string expected;
};

void PrintTo(const InsertCase& c, std::ostream* out) {
    *out << c.name;
}

class InsertContact : public PickerTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertContact, AppendsTheNumberAndASemicolon) {
    OnSim({{1, "Ann", "+15550101"}});
    Load();
    Press("SOFT1");
    driver_->Type(GetParam().typed);
    ChooseMenuItem(u"Menu/Insert Contact");
    Press("SOFT1");
    EXPECT_EQ(ToField()["text"], GetParam().expected);
    const int end = static_cast<int>(GetParam().expected.size());
    EXPECT_EQ(ToField()["selection"], json::array({end, end}));
}

// The number goes to the end of the field as it is. No separator is put in front, so in the third
// case two numbers run together.
INSTANTIATE_TEST_SUITE_P(
    PhoneBook, InsertContact,
    ::testing::Values(InsertCase{"EmptyToField", "", "+15550101;"},
                      InsertCase{"AfterASemicolon", "+15550199;", "+15550199;+15550101;"},
                      InsertCase{"JoinedToANumberWithoutSemicolon", "+15550199",
                                 "+15550199+15550101;"}),
    [](const auto& info) { return std::string(info.param.name); });

// A number that would not fit the field's 2,500 characters whole stays out.
TEST_F(PickerTest, NumberThatWouldNotFitIsNotAppended) {
    OnSim({{1, "Ann", "+15550101"}});
    Load();
    Press("SOFT1");
    // The number and its semicolon take 10 characters: 2491 + 10 = 2501 is one too many, 2490 + 10
    // = 2500 fits. The refused number leaves the text alone but the caret at its end, so BACK
    // removes the last digit.
    const std::string nearlyFull(2491, '1');
    driver_->Type(nearlyFull);
    ChooseMenuItem(u"Menu/Insert Contact");
    Press("SOFT1");
    EXPECT_EQ(ToField()["text"], nearlyFull);
    EXPECT_EQ(ToField()["selection"], json::array({2491, 2491}));

    // One character less, and it fits exactly.
    Press("BACK");
    ChooseMenuItem(u"Menu/Insert Contact");
    Press("SOFT1");
    EXPECT_EQ(ToField()["text"], std::string(2490, '1') + "+15550101;");
    EXPECT_EQ(ToField()["selection"], json::array({2500, 2500}));
}

// Plays the loader's part in the last test. The flag is shared between threads, so it is changed
// under the lock.
void SetBusy(LONG busy) {
    LockPhoneBook();
    PhoneBookBusy = busy;
    UnlockPhoneBook();
}

// While the loader waits on the SIM card's failure box, Insert Contact gets the busy box
// in front of it and opens nothing.
TEST_F(PickerTest, DuringLoadingInsertContactAnswersWithTheBusyBox) {
    // SetUp() switched automatic answers on. They must be off before Load(), or the failure box
    // would be gone before the test could look at it.
    handset::user::AutoAnswerMessageBoxes(false);
    OnSim({{1, "Ann", "+15550101"}});
    ASSERT_TRUE(handset::faults::AddFromText("SimInitialize"));
    Load();
    ASSERT_EQ(Dump()["messagebox"]["text"], "Failed to read the SIM card");
    // The box takes the keys; the commands come as the menus would send them.
    PostMessageW(MainWindow(), WM_COMMAND, IDM_NEW, 0);
    // The posted command creates the compose window, so wait for it before FindWindowW looks it
    // up.
    ASSERT_TRUE(driver_->WaitIdle());
    PostMessageW(FindWindowW(nullptr, u"New SMS"), WM_COMMAND, IDM_INSERT_CONTACT, 0);
    ASSERT_TRUE(driver_->WaitIdle());
    json box = Dump()["messagebox"];
    EXPECT_EQ(box["caption"], "Error Msg");
    EXPECT_EQ(box["text"], "Initializing phone book. Please try again later.");
    EXPECT_EQ(box["icon"], "warning");

    // The busy box is on top. Closing it uncovers the failure box, and closing that lets the
    // loader go on to its greeting; loading ends only when the greeting is closed as well.
    Press("ACTION");
    EXPECT_EQ(Dump()["messagebox"]["text"], "Failed to read the SIM card");
    Press("ACTION");
    EXPECT_EQ(Dump()["messagebox"]["text"], "Successfully read SIM and Phone contacts");
    Press("ACTION");
    EXPECT_EQ(Dump()["caption"], "New SMS") << "a picker opened while loading";
    // Loaded now: the picker opens.
    ChooseMenuItem(u"Menu/Insert Contact");
    EXPECT_EQ(Dump()["caption"], "Select a Contact");
}

// The busy flag as the loader leaves it while the box is open decides.
TEST_F(PickerTest, PickerOpensRightAfterTheBusyBoxWhenLoadingEndedMeanwhile) {
    OnSim({{1, "Ann", "+15550101"}});
    // Loading ends here with automatic answers. Switched off afterwards, they leave the busy box
    // open long enough to change the flag behind it.
    Load();
    handset::user::AutoAnswerMessageBoxes(false);
    Press("SOFT1");
    SetBusy(1);
    ChooseMenuItem(u"Menu/Insert Contact");
    ASSERT_EQ(Dump()["messagebox"]["text"], "Initializing phone book. Please try again later.");
    // The flag is looked at again after the box closes. Down by then, it lets the picker open; in
    // the test above it was still up, and nothing opened.
    SetBusy(0);
    Press("ACTION");
    EXPECT_EQ(Dump()["caption"], "Select a Contact");
    Press("SOFT1");
    EXPECT_EQ(ToField()["text"], "+15550101;");
}

} // namespace
