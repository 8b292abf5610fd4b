// The list and member editor: its fields by mode, Save's refusals in their order, and
// what each Save stores in the table.
#include <gtest/gtest.h>

#include <ostream>

#include "lists/list_editor.h"
#include "list_screens_test.h"

namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

// Reaches the editor the way a user does, through the list manager, so a command that is greyed
// there cannot be tested this way; the third-list test needs OpenEditorAlone instead.
class ListEditor : public ListScreensTest {
  protected:
    // Opens the editor from the list manager's Menu, after `downs` keys Down.
    void OpenEditor(const std::string& file, const std::u16string& item, int downs = 0) {
        OpenManager(file);
        // The first Down moves the focus to the member rows and selects row 0, so `downs` = 2
        // selects row 1. With 0 the focus stays on the list names and no row is selected.
        Press("DOWN", downs);
        ChooseMenuItem(u"Menu/" + item);
        ASSERT_EQ(Child("Edit", 2)["class"], "Edit");
    }
};

// One refused Save. An empty text means the field is not typed into at all, and with `saves` above
// 1 the earlier Saves must succeed. `message` and `focus` are what the last Save leaves, and
// `fileAfter` shows that nothing of it reached the table.
struct RefusalCase {
    const char* name;
    std::string file;
    const char16_t* item;
    std::string listName, memberName, memberPhone; // typed into the enabled fields
    int saves;                                     // Save pressed, the last refused
    std::string message;
    std::string focus;
    std::string fileAfter; // written by the list manager's Save after Close
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class ListEditorRefusal : public ListEditor, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ListEditorRefusal, ShowsItsMessageMovesTheFocusAndStoresNothing) {
    const RefusalCase& c = GetParam();
    OpenEditor(c.file, c.item);
    // Skipped when empty because the list name field is disabled under Add New Member and takes no
    // keys.
    if (!c.listName.empty()) {
        TypeInto("list name", c.listName);
    }
    if (!c.memberName.empty()) {
        TypeInto("member name", c.memberName);
    }
    if (!c.memberPhone.empty()) {
        TypeInto("member phone", c.memberPhone);
    }
    // Runs saves - 1 times. A successful Save empties the member fields, so they are typed again
    // for the next one: with saves = 2 the fifth member E is stored here, and the same E and 5 are
    // ready for the refused sixth.
    for (int i = 1; i < c.saves; ++i) {
        ChooseMenuItem(u"Save");
        ASSERT_EQ(Box(), "") << "save " << i;
        TypeInto("member name", c.memberName);
        TypeInto("member phone", c.memberPhone);
    }
    Strings fields = Fields();
    ChooseMenuItem(u"Save");
    json box = Dump()["messagebox"];
    ASSERT_TRUE(box.is_object());
    EXPECT_EQ(box["text"], c.message);
    EXPECT_EQ(box["caption"], "Error Msg");
    EXPECT_EQ(box["icon"], "warning");
    Press("ACTION");
    EXPECT_EQ(Box(), "");
    EXPECT_EQ(Focus(), c.focus);
    EXPECT_EQ(Fields(), fields);
    // Close leaves the editor; the Save after it is the list manager's and writes the table to the
    // file, so the file shows what the table holds.
    ChooseMenuItem(u"Menu/Close");
    ChooseMenuItem(u"Save");
    EXPECT_EQ(ReadProgramFile("maillist.dat"), c.fileAfter);
}

// The first three cases fix the order of the semicolon checks by removing one semicolon at a time:
// member name, then member phone, then list name. In the last case the focus is on the phone
// because that field was typed into last.
INSTANTIATE_TEST_SUITE_P(
    Saves, ListEditorRefusal,
    ::testing::Values(
        RefusalCase{"SemicolonsEverywhereNameTheMemberNameFirst", "", u"Add New List", "W;k", "A;n",
                    "1;2", 1, "The member name cannot contain \";\"", "member name", ""},
        RefusalCase{"SemicolonInThePhoneBeforeTheListName", "", u"Add New List", "W;k", "Ann",
                    "1;2", 1, "The member phone number cannot contain \";\"", "member phone", ""},
        RefusalCase{"SemicolonInTheListName", "", u"Add New List", "W;k", "Ann", "12", 1,
                    "The distribution list name cannot contain \";\"", "list name", ""},
        // Only the file can give a list name with ";"; its field is disabled here, so
        // the focus goes to the first field that takes keys.
        RefusalCase{"SemicolonInTheDisabledListName", "Wo;rk|Ann;1\n", u"Add New Member", "", "Bob",
                    "2", 1, "The distribution list name cannot contain \";\"", "member name",
                    "Wo;rk|Ann;1\n"},
        RefusalCase{"EmptyMemberName", "Work\n", u"Add New Member", "", "", "12", 1,
                    "The distribution list member name cannot be empty", "member name", "Work\n"},
        RefusalCase{"EmptyMemberPhone", "Work\n", u"Add New Member", "", "Ann", "", 1,
                    "The distribution list member phone cannot be empty", "member phone", "Work\n"},
        RefusalCase{"EmptyListName", "", u"Add New List", "", "Ann", "12", 1,
                    "The distribution list name cannot be empty", "list name", ""},
        // Spaces alone would be a blank line in the file, which holds no list.
        RefusalCase{"ListNameOfSpaces", "", u"Add New List", "   ", "Ann", "12", 1,
                    "The distribution list name cannot be empty", "list name", ""},
        // The fifth member is stored, the sixth refused with the focus where it was.
        RefusalCase{"TheSixthMember", "Work|A;1|B;2|C;3|D;4\n", u"Add New Member", "", "E", "5", 2,
                    "You had reached max members", "member phone", "Work|A;1|B;2|C;3|D;4|E;5\n"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The list manager greys Add New List with two lists; the editor refuses all the same.
TEST_F(ListScreensTest, AddingAThirdListIsRefused) {
    OpenEditorAlone("Work\nClub\n", EditorAddList);
    TypeInto("list name", "Gym");
    ChooseMenuItem(u"Save");
    EXPECT_EQ(Box(), "You had reached max distribution list");
    Press("ACTION");
    EXPECT_EQ(Focus(), "list name");
    EXPECT_EQ(Fields(), (Strings{"Gym", "", ""}));
    EXPECT_EQ(ListTable->count, 2);
}

// `memberName` and `memberPhone` go with the first Save, the one that creates the list. `rows`
// holds the members after a second Save, which adds Zed 999 in each case.
struct AddListCase {
    const char* name;
    std::string memberName, memberPhone;
    Strings rows;
};

void PrintTo(const AddListCase& c, std::ostream* out) {
    *out << c.name;
}

class ListEditorAddList : public ListEditor, public ::testing::WithParamInterface<AddListCase> {};

// The first Save turns the editor from adding a list to adding members: the name stays but its
// field is disabled, and the second Save adds to that same list. Names() at the end would show
// more than one name if each Save made a list of its own.
TEST_P(ListEditorAddList, CreatesTheListAndGoesOnAddingMembersToIt) {
    const AddListCase& c = GetParam();
    OpenEditor("", u"Add New List");
    EXPECT_EQ(FieldsEnabled(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Focus(), "list name");
    TypeInto("list name", "Family");
    if (!c.memberName.empty()) {
        TypeInto("member name", c.memberName);
    }
    if (!c.memberPhone.empty()) {
        TypeInto("member phone", c.memberPhone);
    }
    ChooseMenuItem(u"Save");
    EXPECT_EQ(Box(), "");
    EXPECT_EQ(Fields(), (Strings{"Family", "", ""}));
    EXPECT_EQ(FieldsEnabled(), (std::vector<bool>{false, true, true}));
    // Wherever Save was pressed, the next keys go to the first member's name.
    EXPECT_EQ(Focus(), "member name");
    // Type and Press go to whatever has the focus, unlike TypeInto, which names its field. So
    // these keys prove that the focus is on the member name and that one Down leads to the phone.
    Type("Zed");
    Press("DOWN");
    Type("999");
    EXPECT_EQ(Fields(), (Strings{"Family", "Zed", "999"}));
    ChooseMenuItem(u"Save");
    EXPECT_EQ(Focus(), "member name");
    EXPECT_EQ(Fields(), (Strings{"Family", "", ""}));
    ChooseMenuItem(u"Menu/Close");
    EXPECT_EQ(Names(), (Strings{"Family"}));
    EXPECT_EQ(Rows(), c.rows);
}

// A member with just a name or just a phone is not refused while a list is being added: the list
// is created, the half-typed member is dropped, and Zed is the one row. With both typed, Mum sorts
// before Zed.
INSTANTIATE_TEST_SUITE_P(
    Members, ListEditorAddList,
    ::testing::Values(AddListCase{"WithAMember", "Mum", "111", {"Mum 111", "Zed 999"}},
                      AddListCase{"WithOnlyAName", "Mum", "", {"Zed 999"}},
                      AddListCase{"WithOnlyAPhone", "", "111", {"Zed 999"}},
                      AddListCase{"WithNoMemberTyped", "", "", {"Zed 999"}}),
    [](const ::testing::TestParamInfo<AddListCase>& info) { return std::string(info.param.name); });

TEST_F(ListEditor, TextsAreStoredAsTheirFirst49CharactersAndWithoutBars) {
    OpenEditor("", u"Add New List");
    std::string fifty(50, 'n');
    TypeInto("list name", fifty);
    // The field holds all 50 characters; the cut to 49 happens when Save stores them.
    EXPECT_EQ(Fields()[0], fifty);
    TypeInto("member name", "A|B");
    TypeInto("member phone", std::string(50, '7'));
    ChooseMenuItem(u"Save");
    ChooseMenuItem(u"Menu/Close");
    ChooseMenuItem(u"Save");
    // "|" separates members in the file, so a bar inside a name would split the member in two on
    // the next load; it is stored as the broken bar U+00A6 instead.
    EXPECT_EQ(ReadProgramFile("maillist.dat"),
              std::string(49, 'n') + "|A\u00A6B;" + std::string(49, '7') + "\n");
}

TEST_F(ListEditor, EditMemberChangesTheMemberOfTheSelectedRowAndStaysOpen) {
    // Rows: Al 100, Bea 100; Bea's row is chosen.
    OpenEditor("Work|Bea;100|Al;100\n", u"Edit Member", 2);
    EXPECT_EQ(Fields(), (Strings{"Work", "Bea", "100"}));
    EXPECT_EQ(FieldsEnabled(), (std::vector<bool>{false, true, true}));
    // An empty text types nothing and just moves the focus; the caret is then before the "B", and
    // three RIGHT take it behind "Bea".
    TypeInto("member name", "");
    Press("RIGHT", 3); // to the end of "Bea"
    Type("ta");
    // Typed with the caret at the start of the field, so "1" before "100" gives "1100".
    TypeInto("member phone", "1");
    ChooseMenuItem(u"Save");
    EXPECT_EQ(Box(), "");
    EXPECT_EQ(Fields(), (Strings{"Work", "Beata", "1100"}));
    EXPECT_EQ(Focus(), "member name") << "the first field that takes keys";
    ChooseMenuItem(u"Menu/Close");
    EXPECT_EQ(Rows(), (Strings{"Al 100", "Beata 1100"}));
}

TEST_F(ListEditor, EditMemberWithNoRowSelectedStoresNothing) {
    OpenManager("Empty\n");
    Press("DOWN");
    ASSERT_EQ(Focus(), "members");
    // Edit Member is greyed in the Menu when no row is selected, so the action key on the empty
    // member rows is the way into the editor here.
    Press("ACTION");
    EXPECT_EQ(Fields(), (Strings{"Empty", "", ""}));
    TypeInto("member name", "Ann");
    TypeInto("member phone", "1");
    ChooseMenuItem(u"Save");
    // Unlike a refusal, this Save passes in silence; the empty rows below are what shows that Ann
    // was not stored.
    EXPECT_EQ(Box(), "");
    ChooseMenuItem(u"Menu/Close");
    EXPECT_EQ(Rows(), Strings{});
}

TEST_F(ListEditor, EditListNameStaysOpenWithTheSavedName) {
    OpenEditor("Work|Ann;1\n", u"Edit List Name");
    // The member fields stay empty though the list has Ann: a rename has no member to show, and
    // its Save leaves the members as they are.
    EXPECT_EQ(Fields(), (Strings{"Work", "", ""}));
    EXPECT_EQ(FieldsEnabled(), (std::vector<bool>{true, false, false}));
    TypeInto("list name", "");
    Press("RIGHT", 4);
    Type("s");
    ChooseMenuItem(u"Save");
    EXPECT_EQ(Fields(), (Strings{"Works", "", ""}));
    ChooseMenuItem(u"Menu/Close");
    EXPECT_EQ(Names(), (Strings{"Works"}));
    EXPECT_EQ(Rows(), (Strings{"Ann 1"}));
}

struct GetContactCase {
    const char* name;
    const char16_t* item;
    bool typedFirst; // "Zed" and "9" typed into the member fields before
    std::vector<std::string> pickerKeys;
    Strings fields;
    Strings rowsAfterSave;
};

void PrintTo(const GetContactCase& c, std::ostream* out) {
    *out << c.name;
}

class ListEditorGetContact : public ListEditor,
                             public ::testing::WithParamInterface<GetContactCase> {};

// The picker lists the SIM's Ann and Bob by name; the fields take what was chosen, in
// every mode, and only Save decides what is stored.
TEST_P(ListEditorGetContact, FillsTheMemberFieldsWithTheChosenContact) {
    const GetContactCase& c = GetParam();
    OnSim({{1, "Bob", "+15550102"}, {2, "Ann", "+15550101"}});
    OpenEditor("Work|Cy;5550103\n", c.item);
    if (c.typedFirst) {
        TypeInto("member name", "Zed");
        TypeInto("member phone", "9");
    }
    ChooseMenuItem(u"Menu/Get Contact");
    ASSERT_EQ(Dump()["caption"], "Select a Contact");
    for (const std::string& key : c.pickerKeys) {
        Press(key);
    }
    EXPECT_EQ(Child("Edit", 2)["class"], "Edit") << "back in the editor";
    EXPECT_EQ(Fields(), c.fields);
    ChooseMenuItem(u"Save");
    EXPECT_EQ(Box(), "");
    ChooseMenuItem(u"Menu/Close");
    EXPECT_EQ(Rows(), c.rowsAfterSave);
}

// SOFT1 alone takes Ann, the row the picker opens on, and one DOWN before it takes Bob. In the
// rename, Ann fills the disabled fields, but Save stores no member from them, so Cy stays the sole
// member.
INSTANTIATE_TEST_SUITE_P(Modes, ListEditorGetContact,
                         ::testing::Values(GetContactCase{"ReplacesWhatWasTyped",
                                                          u"Add New Member",
                                                          true,
                                                          {"DOWN", "SOFT1"},
                                                          {"Work", "Bob", "+15550102"},
                                                          {"Bob +15550102", "Cy 5550103"}},
                                           GetContactCase{"IntoTheDisabledFieldsOfARename",
                                                          u"Edit List Name",
                                                          false,
                                                          {"SOFT1"},
                                                          {"Work", "Ann", "+15550101"},
                                                          {"Cy 5550103"}},
                                           GetContactCase{"BackLeavesTheFields",
                                                          u"Add New Member",
                                                          true,
                                                          {"SOFT2"},
                                                          {"Work", "Zed", "9"},
                                                          {"Cy 5550103", "Zed 9"}}),
                         [](const ::testing::TestParamInfo<GetContactCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ListEditor, GetContactWhileThePhoneBookLoadsOpensNoPicker) {
    OpenEditor("Work\n", u"Add New Member");
    SetPhoneBookBusy(1);
    ChooseMenuItem(u"Menu/Get Contact");
    EXPECT_EQ(Box(), "Initializing phone book. Please try again later.");
    Press("ACTION");
    EXPECT_EQ(Fields(), (Strings{"Work", "", ""}));
    // The editor has no caption, while the contact picker's would be "Select a Contact".
    EXPECT_EQ(Dump()["caption"], "");
}

} // namespace
