// The list manager: what it shows of the table, how its Menu follows it, its focus
// moves, and the changes its commands make to the table and the file.
#include <gtest/gtest.h>

#include <ostream>

#include "handset/faults.h"
#include "list_screens_test.h"

namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

class ListManager : public ListScreensTest {};

struct MenuCase {
    const char* name;
    std::string file;
    int downs; // keys Down pressed before the Menu is read
    std::map<std::string, bool> expected;
};

void PrintTo(const MenuCase& c, std::ostream* out) {
    *out << c.name;
}

class ListManagerMenu : public ListScreensTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(ListManagerMenu, GreysWhatHasNothingToActOn) {
    const MenuCase& c = GetParam();
    OpenManager(c.file);
    Press("DOWN", c.downs);
    std::map<std::string, bool> expected = c.expected;
    // Close is enabled in each state, so the cases leave it out. The maps are compared whole: an
    // item missing from the Menu or one too many fails as surely as a wrong state.
    expected["Close"] = true;
    EXPECT_EQ(MenuItems(), expected);
}

// The limits are two lists and five members: Add New List is greyed at the first, Add New Member
// at the second. Edit Member and Delete Member follow the selected row, which needs one Down; with
// members but no Down, as in TwoListsNoRowSelected, they stay grey.
INSTANTIATE_TEST_SUITE_P(States, ListManagerMenu,
                         ::testing::Values(MenuCase{"NoLists",
                                                    "",
                                                    0,
                                                    {{"Add New List", true},
                                                     {"Edit List Name", false},
                                                     {"Remove List", false},
                                                     {"Add New Member", true},
                                                     {"Edit Member", false},
                                                     {"Delete Member", false}}},
                                           MenuCase{"TwoListsNoRowSelected",
                                                    "Work|Ann;1\nClub\n",
                                                    0,
                                                    {{"Add New List", false},
                                                     {"Edit List Name", true},
                                                     {"Remove List", true},
                                                     {"Add New Member", true},
                                                     {"Edit Member", false},
                                                     {"Delete Member", false}}},
                                           MenuCase{"FiveMembersOneSelected",
                                                    "Family|Ann;1|Bob;2|Cy;3|Di;4|Ed;5\n",
                                                    1,
                                                    {{"Add New List", true},
                                                     {"Edit List Name", true},
                                                     {"Remove List", true},
                                                     {"Add New Member", false},
                                                     {"Edit Member", true},
                                                     {"Delete Member", true}}}),
                         [](const ::testing::TestParamInfo<MenuCase>& info) {
                             return std::string(info.param.name);
                         });

// Alpha is shown first though it is second in the file, and amy before Bob shows that case does
// not count: by character code "B" would come before "a".
TEST_F(ListManager, OpensOnTheFirstNameWithItsMembersSortedAndStoredInThatOrder) {
    OpenManager("Zoo|Bo;2|Al;1\nAlpha|Zed;9|amy;8|Bob;7\n");
    EXPECT_EQ(Names(), (Strings{"Alpha", "Zoo"}));
    EXPECT_EQ(ShownName(), "Alpha");
    EXPECT_EQ(Rows(), (Strings{"amy 8", "Bob 7", "Zed 9"}));
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_EQ(Focus(), "names");
    EXPECT_EQ(Child("SysListView32")["columns"], (std::vector<int>{100, 72}));
    // Only the list shown was put in order.
    ChooseMenuItem(u"Save");
    // Sorting a shown list reorders its members in the table, which Save then writes. Zoo was not
    // shown and keeps Bo before Al, and the lists themselves keep the file's order, Zoo then
    // Alpha.
    EXPECT_EQ(ReadProgramFile("maillist.dat"), "Zoo|Bo;2|Al;1\nAlpha|amy;8|Bob;7|Zed;9\n");
}

TEST_F(ListManager, AnotherListChosenInTheSpinBoxShowsItsMembersWithNoRowSelected) {
    OpenManager("Work|Ann;1|Bob;2\nClub|Cy;3\n");
    EXPECT_EQ(ShownName(), "Club");
    Press("DOWN");
    EXPECT_EQ(SelectedRow(), 0);
    // The list is changed with LEFT and RIGHT while the focus is on the names, so the test goes
    // back there first; Up from row 0 also clears the selection.
    Press("UP");
    ASSERT_EQ(Focus(), "names");
    Press("RIGHT");
    EXPECT_EQ(ShownName(), "Work");
    EXPECT_EQ(Rows(), (Strings{"Ann 1", "Bob 2"}));
    EXPECT_EQ(SelectedRow(), -1);
    Press("RIGHT"); // round to the first again
    EXPECT_EQ(ShownName(), "Club");
    EXPECT_EQ(Rows(), (Strings{"Cy 3"}));
    // From Club, the first name, LEFT goes round to the last, Work. With two lists LEFT and RIGHT
    // lead to the same name.
    Press("LEFT");
    EXPECT_EQ(ShownName(), "Work");
}

TEST_F(ListManager, TheMemberRowsWrapDownwardsAndUpOnTheFirstGoesBackToTheNames) {
    OpenManager("Work|Ann;1|Bob;2|Cy;3\n");
    Press("DOWN");
    EXPECT_EQ(Focus(), "members");
    EXPECT_EQ(SelectedRow(), 0);
    // From row 0, two more Downs reach row 2, the last, and the next goes round to row 0. Up has
    // no such wrap.
    Press("DOWN", 2);
    EXPECT_EQ(SelectedRow(), 2);
    Press("DOWN");
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_TRUE(MenuItems()["Edit Member"]);
    Press("UP");
    EXPECT_EQ(Focus(), "names");
    EXPECT_EQ(SelectedRow(), -1);
    std::map<std::string, bool> items = MenuItems();
    EXPECT_FALSE(items["Edit Member"]);
    EXPECT_FALSE(items["Delete Member"]);
}

// With no members there is no row 0 to step up from, yet Up must still move on, or it would leave
// the focus stuck on an empty list.
TEST_F(ListManager, UpInAnEmptyMemberListGoesBackToTheNames) {
    OpenManager("Empty\n");
    Press("DOWN");
    ASSERT_EQ(Focus(), "members");
    Press("UP");
    EXPECT_EQ(Focus(), "names");
}

struct RemoveCase {
    const char* name;
    std::string file;
    Strings namesAfter;
    Strings rowsAfter;
    std::string fileAfter;
};

void PrintTo(const RemoveCase& c, std::ostream* out) {
    *out << c.name;
}

class ListManagerRemove : public ListScreensTest,
                          public ::testing::WithParamInterface<RemoveCase> {};

// The list removed is the one shown, the alphabetically first.
TEST_P(ListManagerRemove, TakesTheShownListOutAndTheOtherMovesDownWhole) {
    const RemoveCase& c = GetParam();
    OpenManager(c.file);
    ChooseMenuItem(u"Menu/Remove List");
    EXPECT_EQ(Box(), "");
    EXPECT_EQ(Names(), c.namesAfter);
    EXPECT_EQ(Rows(), c.rowsAfter);
    ChooseMenuItem(u"Save");
    EXPECT_EQ(ReadProgramFile("maillist.dat"), c.fileAfter);
}

// Removing Club from index 0 moves Work into its place with all three members, where Club had one,
// so a move that kept Club's member count would lose two. Work is then shown, hence sorted, and
// written as Ann, Bob, Di. Removing the second of two leaves nothing to move.
INSTANTIATE_TEST_SUITE_P(Lists, ListManagerRemove,
                         ::testing::Values(RemoveCase{"TheOnlyList", "Work|Ann;1\n", {}, {}, ""},
                                           RemoveCase{"TheFirstOfTwo",
                                                      "Club|Cy;3\nWork|Bob;2|Ann;1|Di;4\n",
                                                      {"Work"},
                                                      {"Ann 1", "Bob 2", "Di 4"},
                                                      "Work|Ann;1|Bob;2|Di;4\n"},
                                           RemoveCase{"TheSecondOfTwo",
                                                      "Work|Ann;1\nClub|Cy;3\n",
                                                      {"Work"},
                                                      {"Ann 1"},
                                                      "Work|Ann;1\n"}),
                         [](const ::testing::TestParamInfo<RemoveCase>& info) {
                             return std::string(info.param.name);
                         });

struct DeleteCase {
    const char* name;
    std::string file;
    int downs; // the selected row is downs - 1
    Strings rowsAfter;
    std::string fileAfter;
};

void PrintTo(const DeleteCase& c, std::ostream* out) {
    *out << c.name;
}

class ListManagerDelete : public ListScreensTest,
                          public ::testing::WithParamInterface<DeleteCase> {};

// Rows are counted in sorted order: Bea stands first in the file but is row 1, after Al. Al and
// Bea share the phone 100, so a delete that looked the member up by phone could take the wrong
// one.
TEST_P(ListManagerDelete, RemovesTheMemberOfTheSelectedRow) {
    const DeleteCase& c = GetParam();
    OpenManager(c.file);
    Press("DOWN", c.downs);
    ChooseMenuItem(u"Menu/Delete Member");
    EXPECT_EQ(Rows(), c.rowsAfter);
    ChooseMenuItem(u"Save");
    EXPECT_EQ(ReadProgramFile("maillist.dat"), c.fileAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ListManagerDelete,
    ::testing::Values(
        // Rows: Al 100, Bea 100, Cat 6; the members that share a phone are told apart.
        DeleteCase{"SecondOfASharedPhone",
                   "Work|Bea;100|Al;100|Cat;6\n",
                   2,
                   {"Al 100", "Cat 6"},
                   "Work|Al;100|Cat;6\n"},
        DeleteCase{"FirstOfASharedPhone",
                   "Work|Bea;100|Al;100|Cat;6\n",
                   1,
                   {"Bea 100", "Cat 6"},
                   "Work|Bea;100|Cat;6\n"}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// The removal lives in the table alone at first: Close does not write it, reopening the manager
// shows it, and the end of the program puts it into the file.
TEST_F(ListManager, CloseKeepsTheChangesForTheEndOfTheRun) {
    OpenManager("Club|Cy;3\nWork|Ann;1\n");
    ChooseMenuItem(u"Menu/Remove List");
    ChooseMenuItem(u"Menu/Close");
    EXPECT_EQ(Dump()["caption"], "SMS: Inbox");
    EXPECT_EQ(ReadProgramFile("maillist.dat"), "Club|Cy;3\nWork|Ann;1\n");
    ChooseMenuItem(u"Menu/Manage List");
    EXPECT_EQ(Names(), (Strings{"Work"}));
    ChooseMenuItem(u"Menu/Close");
    ChooseMenuItem(u"Menu/Exit");
    // Finish must come before the last read of the file, since the write happens as the program
    // ends.
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ReadProgramFile("maillist.dat"), "Work|Ann;1\n");
}

// `result` is how the picker ended, and `selection` is an index into the lists in file order, not
// in the order of the names shown, or -1 for none.
struct PickerCase {
    const char* name;
    std::string file;
    std::vector<std::string> keys;
    int result;
    LONG selection;
};

void PrintTo(const PickerCase& c, std::ostream* out) {
    *out << c.name;
}

class ListPicker : public ListScreensTest, public ::testing::WithParamInterface<PickerCase> {};

TEST_P(ListPicker, EndsWithTheIndexOfTheListShownOrNone) {
    const PickerCase& c = GetParam();
    OpenPicker(c.file);
    json dump = Dump();
    EXPECT_EQ(dump["softkeys"][0]["text"], "Select");
    EXPECT_EQ(dump["softkeys"][1]["text"], "Back");
    for (const std::string& key : c.keys) {
        Press(key);
    }
    EXPECT_EQ(PickerResult(), c.result);
    EXPECT_EQ(PickerSelection(), c.selection);
}

// IDOK alone does not mean a list was chosen: with no lists Select ends with IDOK and -1, so a
// caller has to look at the selection too. Back gives -1 even after RIGHT has brought up Work,
// index 0.
INSTANTIATE_TEST_SUITE_P(
    Choices, ListPicker,
    ::testing::Values(
        PickerCase{"SelectWithNoLists", "", {"SOFT1"}, IDOK, -1},
        PickerCase{"BackWithNoLists", "", {"SOFT2"}, IDCANCEL, -1},
        // Club is shown first; it is the second list of the file.
        PickerCase{"SelectTheFirstName", "Work|Ann;1\nClub|Cy;3\n", {"SOFT1"}, IDOK, 1},
        PickerCase{"SelectTheNextName", "Work|Ann;1\nClub|Cy;3\n", {"RIGHT", "SOFT1"}, IDOK, 0},
        PickerCase{
            "BackAfterChoosing", "Work|Ann;1\nClub|Cy;3\n", {"RIGHT", "SOFT2"}, IDCANCEL, -1}),
    [](const ::testing::TestParamInfo<PickerCase>& info) { return std::string(info.param.name); });

TEST_F(ListScreensTest, ManageListAfterAPickerWhoseBarFailedOpensToManage) {
    WriteProgramFile("maillist.dat", "Work|Ann;1\n");
    StartProgram();
    Press("SOFT1"); // New
    // Count + 1 names the next call, which is the picker's bar; worked out before New was pressed,
    // it could hit the compose screen's instead.
    handset::faults::Add({"SHCreateMenuBar", handset::faults::CallCount("SHCreateMenuBar") + 1});
    ChooseMenuItem(u"Menu/Insert List");
    ASSERT_EQ(Box(), "Menubar failed");
    Press("ACTION");
    ChooseMenuItem(u"Menu/Cancel Compose");
    ASSERT_EQ(Dump()["caption"], "SMS: Inbox");
    // The same screen serves as picker and as manager. A picker that failed to open must leave no
    // trace of its mode, or this would come up with Select and Back.
    ChooseMenuItem(u"Menu/Manage List");
    json dump = Dump();
    EXPECT_EQ(dump["softkeys"][0]["text"], "Save");
    EXPECT_EQ(dump["softkeys"][1]["text"], "Menu");
}

// The action key opens the member in the editor instead of ending the picker; two Downs select row
// 1, Bob.
TEST_F(ListScreensTest, TheActionKeyOnAMemberInThePickerEditsItAndThePickerStays) {
    OpenPicker("Work|Ann;1|Bob;2\n");
    Press("DOWN", 2);
    Press("ACTION");
    EXPECT_EQ(Fields(), (Strings{"Work", "Bob", "2"}));
    EXPECT_EQ(FieldsEnabled(), (std::vector<bool>{false, true, true}));
    ChooseMenuItem(u"Menu/Close");
    json dump = Dump();
    EXPECT_EQ(dump["caption"], "Select a Contact");
    EXPECT_EQ(dump["softkeys"][0]["text"], "Select");
    // The picker still works after the editor closes: Select ends it with index 0, the sole list.
    Press("SOFT1");
    EXPECT_EQ(PickerSelection(), 0);
}

} // namespace
