// The contact picker, opened from the compose screen's Insert Contact: its look, its
// sorted rows with the table re-sorted to match, the card's changes while it is open,
// and what it hands back.
#include <commctrl.h>
#include <simmgr.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "handset/faults.h"
#include "phone_book_test.h"
#include "resources/resource_ids.h"
#include "phonebook/contacts_session.h"
#include "screens/compose_fields.h"

namespace {

using handset::sim::NewEntry;
using handset::sim::SimCard;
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
    ASSERT_TRUE(Card().Store({std::nullopt, "Bob", "+15550102"}, &error)) << error;
    ASSERT_TRUE(driver_->WaitIdle());
    ASSERT_EQ(Table(),
              (std::vector<Entry>{SimEntry("Zed", "+15550101", 1), PhoneEntry("Amy", "+15550200"),
                                  SimEntry("Bob", "+15550102", 2)}));
    Press("SOFT1");
    ChooseMenuItem(u"Menu/Insert Contact");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Amy|P", "Bob|S", "Zed|S"}));
    const std::vector<Entry> sorted = {PhoneEntry("Amy", "+15550200"),
                                       SimEntry("Bob", "+15550102", 2),
                                       SimEntry("Zed", "+15550101", 1)};
    EXPECT_EQ(Table(), sorted);

    // The order stays after the picker, and a later SIM change acts on it.
    Press("SOFT2");
    ASSERT_TRUE(Card().Store({1, "Zoe", "+15550111"}, &error)) << error;
    ASSERT_TRUE(driver_->WaitIdle());
    EXPECT_EQ(Table(), (std::vector<Entry>{sorted[0], sorted[1], SimEntry("Zoe", "+15550111", 1)}));
}

// Each entry lands among the rows of those before it, at the front, the end or between:
// the table must end in the rows' order with every number still on its own name.
TEST_F(PickerTest, ScrambledEntriesEndInTheRowsOrderEachWithItsNumber) {
    const std::vector<std::string> loaded = {"Kim", "Bea", "Ola", "Ada", "Zia", "Mo",
                                             "Cy",  "Yul", "Eve", "Al",  "Nia", "Dot"};
    std::vector<NewEntry> entries;
    for (size_t i = 0; i < loaded.size(); ++i) {
        entries.push_back({static_cast<LONG>(i + 1), loaded[i], "+1555010" + std::to_string(i)});
    }
    OnSim(entries);
    OpenPicker();
    std::vector<std::string> names = loaded;
    std::sort(names.begin(), names.end());
    std::vector<std::string> rows;
    std::vector<Entry> sorted;
    for (const std::string& name : names) {
        auto at = std::find(loaded.begin(), loaded.end(), name) - loaded.begin();
        rows.push_back(name + "|S");
        sorted.push_back(
            SimEntry(name, "+1555010" + std::to_string(at), static_cast<LONG>(at + 1)));
    }
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Table(), sorted);
}

TEST_F(PickerTest, TableAlreadyInOrderStaysAsItIs) {
    OnSim({{4, "Ann", "+15550104"}, {9, "Bob", "+15550109"}});
    InContacts({Contact("Cleo", "+15550200")});
    OpenPicker();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Ann|S", "Bob|S", "Cleo|P"}));
    EXPECT_EQ(Table(),
              (std::vector<Entry>{SimEntry("Ann", "+15550104", 4), SimEntry("Bob", "+15550109", 9),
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

INSTANTIATE_TEST_SUITE_P(PhoneBook, InsertContact,
                         ::testing::Values(InsertCase{"EmptyToField", "", "+15550101;"},
                                           InsertCase{"AfterASemicolon", "+15550199;",
                                                      "+15550199;+15550101;"},
                                           InsertCase{"AfterANumberWithoutSemicolonASemicolonFirst",
                                                      "+15550199", "+15550199;+15550101;"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A number that would not fit the field's 2,500 characters whole stays out, with a box.
TEST_F(PickerTest, NumberThatWouldNotFitIsNotAppendedAndSaysSo) {
    OnSim({{1, "Ann", "+15550101"}});
    Load();
    Press("SOFT1");
    const std::string nearlyFull(2490, '1');
    driver_->Type(nearlyFull + ";");
    handset::user::ClearRecordedMessageBoxes();
    ChooseMenuItem(u"Menu/Insert Contact");
    Press("SOFT1");
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Compose SMS",
                                          "The recipients do not fit in the To field (2500 "
                                          "characters at most).",
                                          MB_OK | MB_ICONINFORMATION, true}}));
    EXPECT_EQ(ToField()["text"], nearlyFull + ";");
    EXPECT_EQ(ToField()["selection"], json::array({2491, 2491}));

    // Two characters less, and the number fits exactly after the ";" put between.
    Press("BACK", 2);
    handset::user::ClearRecordedMessageBoxes();
    ChooseMenuItem(u"Menu/Insert Contact");
    Press("SOFT1");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ToField()["text"], std::string(2489, '1') + ";+15550101;");
    EXPECT_EQ(ToField()["selection"], json::array({2500, 2500}));
}

TEST_F(PickerTest, BackKeyLeavesLikeTheSoftKey) {
    OnSim({{1, "Ann", "+15550101"}});
    Load();
    Press("SOFT1");
    driver_->Type("123");
    ChooseMenuItem(u"Menu/Insert Contact");
    ASSERT_EQ(Dump()["caption"], "Select a Contact");
    Press("BACK");
    LockPhoneBook();
    EXPECT_EQ(PhoneBook->picked, -1);
    UnlockPhoneBook();
    EXPECT_EQ(ToField()["text"], "123");
    EXPECT_EQ(ToField()["selection"], json::array({0, 0}));
}

// Two contacts without a name can be told apart by their numbers.
TEST_F(PickerTest, ContactWithoutANameShowsItsNumber) {
    OnSim({{1, "Ann", "+15550101"}});
    InContacts({Contact("", "+15550204"), Contact("", "+15550203")});
    OpenPicker();
    std::vector<std::string> rows = Rows();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"+15550203|P", "+15550204|P", "Ann|S"}));
    // The rows are in the list's order, each on its own entry.
    std::vector<Entry> table = Table();
    for (size_t r = 0; r < table.size(); ++r) {
        EXPECT_EQ(Rows()[r], (table[r].name.empty() ? table[r].number : table[r].name) + "|" +
                                 (table[r].source == PHONE_BOOK_SIM ? "S" : "P"));
    }
    const int second = table[0].number == "+15550204" ? 0 : 1;
    Press("DOWN", second);
    Press("SOFT1");
    EXPECT_EQ(ToField()["text"], "+15550204;");
}

struct OpenChangeCase {
    const char* name;
    std::function<bool(SimCard&, std::string*)> change;
    std::vector<std::string> rows;
    int selected; // the row the selection is on afterwards
    std::string inserted;
};

void PrintTo(const OpenChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class PickerFollowsTheCard : public PickerTest,
                             public ::testing::WithParamInterface<OpenChangeCase> {};

// The picker is open on Ann, Bob, Cy (SIM) and Pat (phone), Bob selected, when the card
// changes.
TEST_P(PickerFollowsTheCard, ShowsTheChangeAtOnceWithTheSelectionOnItsEntry) {
    OnSim({{1, "Ann", "+15550101"}, {2, "Bob", "+15550102"}, {3, "Cy", "+15550103"}});
    InContacts({Contact("Pat", "+15550200")});
    OpenPicker();
    Press("DOWN");
    ASSERT_EQ(SelectedRow(), 1);
    std::string error;
    ASSERT_TRUE(GetParam().change(Card(), &error)) << error;
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    EXPECT_EQ(Rows(), GetParam().rows);
    EXPECT_EQ(SelectedRow(), GetParam().selected);
    Press("SOFT1");
    EXPECT_EQ(ToField()["text"], GetParam().inserted + ";");
}

bool Stored(std::optional<int> location) {
    return location.has_value();
}

INSTANTIATE_TEST_SUITE_P(
    PhoneBook, PickerFollowsTheCard,
    ::testing::Values(
        OpenChangeCase{"AnEarlierEntryDeleted",
                       [](SimCard& card, std::string* error) { return card.Delete(1, error); },
                       {"Bob|S", "Cy|S", "Pat|P"},
                       0,
                       "+15550102"},
        OpenChangeCase{"TheSelectedEntryDeleted",
                       [](SimCard& card, std::string* error) { return card.Delete(2, error); },
                       {"Ann|S", "Cy|S", "Pat|P"},
                       1,
                       "+15550103"},
        OpenChangeCase{"TheSelectedEntryChanged",
                       [](SimCard& card, std::string* error) {
                           return Stored(card.Store({2, "Bea", "+15550122"}, error));
                       },
                       {"Ann|S", "Bea|S", "Cy|S", "Pat|P"},
                       1,
                       "+15550122"},
        OpenChangeCase{"StoredInTheFirstFreeLocation",
                       [](SimCard& card, std::string* error) {
                           return Stored(card.Store({std::nullopt, "Abe", "+15550104"}, error));
                       },
                       {"Abe|S", "Ann|S", "Bob|S", "Cy|S", "Pat|P"},
                       2,
                       "+15550102"},
        OpenChangeCase{"StoredAtANewLocation",
                       [](SimCard& card, std::string* error) {
                           return Stored(card.Store({9, "Ida", "+15550109"}, error));
                       },
                       {"Ann|S", "Bob|S", "Cy|S", "Ida|S", "Pat|P"},
                       1,
                       "+15550102"},
        OpenChangeCase{"CardCleared",
                       [](SimCard& card, std::string* error) { return card.Clear(error); },
                       {"Pat|P"},
                       0,
                       "+15550200"}),
    [](const auto& info) { return std::string(info.param.name); });

// Up and Down wrap at the ends of the rows shown after the card lost an entry.
TEST_F(PickerTest, WrapAroundCountsTheRowsShown) {
    OnSim({{1, "Ann", "+15550101"}, {2, "Bob", "+15550102"}, {3, "Cy", "+15550103"}});
    OpenPicker();
    std::string error;
    ASSERT_TRUE(Card().Delete(1, &error)) << error;
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Bob|S", "Cy|S"}));
    const std::pair<const char*, int> steps[] = {{"DOWN", 1}, {"DOWN", 0}, {"UP", 1}, {"UP", 0}};
    for (const auto& [key, row] : steps) {
        Press(key);
        EXPECT_EQ(SelectedRow(), row) << key;
    }
}

struct LateChangeCase {
    const char* name;
    DWORD deleted;                 // the SIM location deleted
    const char* caption;           // in front afterwards
    std::vector<std::string> rows; // the picker's, when it stays
    std::string to;                // the To field's, when it closes
};

void PrintTo(const LateChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class PickerSelectBeforeAChangeIsShown : public PickerTest,
                                         public ::testing::WithParamInterface<LateChangeCase> {};

// Select comes in after a change of the table and before the picker has shown it, with
// Bob selected among Ann, Bob, Cy: the picker shows the change then, and hands Bob over
// only while the row still shows him; when he is gone it stays, on Cy.
TEST_P(PickerSelectBeforeAChangeIsShown, HandsOverOnlyWhatTheRowShowed) {
    const LateChangeCase& c = GetParam();
    OnSim({{1, "Ann", "+15550101"}, {2, "Bob", "+15550102"}, {3, "Cy", "+15550103"}});
    OpenPicker();
    Press("DOWN");
    HWND picker = GetForegroundWindow();
    // While the test holds the lock, the picker's Select waits for it behind the change.
    LockPhoneBook();
    ASSERT_TRUE(PostMessageW(picker, WM_COMMAND, IDM_SELECT, 0));
    const SIMPBECHANGE change = {c.deleted, SIM_PBSTORAGE_SIM};
    OnSimNotification(SIM_NOTIFY_PBE_DELETED, &change, sizeof change,
                      reinterpret_cast<DWORD_PTR>(PhoneBook));
    UnlockPhoneBook();
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    ASSERT_EQ(Dump()["caption"], c.caption);
    if (c.to.empty()) {
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(SelectedRow(), 1);
    } else {
        EXPECT_EQ(ToField()["text"], c.to);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PhoneBook, PickerSelectBeforeAChangeIsShown,
    ::testing::Values(LateChangeCase{"AnotherEntryDeleted", 1, "New SMS", {}, "+15550102;"},
                      LateChangeCase{
                          "TheChosenEntryDeleted", 2, "Select a Contact", {"Ann|S", "Cy|S"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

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
