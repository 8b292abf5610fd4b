// Insert List in the compose screen: the list manager as a picker, and the phones of
// the chosen list joining the To field.
#include <gtest/gtest.h>

#include <ostream>

#include "list_screens_test.h"
#include "lists/list_table.h"

namespace {

using nlohmann::json;

// One trip through the picker. `file` becomes maillist.dat before the program starts, `keys` are
// pressed while the picker is up, and `to` is the whole To field afterwards, with the typed text
// included.
struct InsertCase {
    const char* name;
    std::string file;
    std::string typed; // into the To field first
    std::vector<std::string> keys;
    std::string to;
    int caret; // -1: where typing left it
};

// GoogleTest finds this overload through the namespace of InsertCase and uses it to print the
// parameter, so it must stay beside the struct; failures then show the case's name.
void PrintTo(const InsertCase& c, std::ostream* out) {
    *out << c.name;
}

class InsertList : public ListScreensTest, public ::testing::WithParamInterface<InsertCase> {
  protected:
    // The compose screen's first field.
    json ToField() {
        EXPECT_EQ(Front()["text"], "New SMS");
        return Child("Edit");
    }
};

TEST_P(InsertList, AppendsThePhonesOfTheChosenList) {
    const InsertCase& c = GetParam();
    WriteProgramFile("maillist.dat", c.file);
    StartProgram();
    Press("SOFT1");
    Type(c.typed);
    // Read before the menu opens: a case whose caret is -1 expects this very selection back after
    // the picker.
    json before = ToField()["selection"];
    ChooseMenuItem(u"Menu/Insert List");
    json dump = Dump();
    ASSERT_EQ(dump["caption"], "Select a Contact");
    EXPECT_EQ(dump["softkeys"][0]["text"], "Select");
    EXPECT_EQ(dump["softkeys"][1]["text"], "Back");
    for (const std::string& key : c.keys) {
        Press(key);
    }
    json to = ToField();
    EXPECT_EQ(to["text"], c.to);
    // Start and end are equal, an empty selection, so the caret sits after the last inserted
    // semicolon. "123;" gives 4, and three phones of 7 digits with a semicolon each give 24, which
    // makes 28.
    EXPECT_EQ(to["selection"], c.caret < 0 ? before : json::array({c.caret, c.caret}));
    EXPECT_TRUE(to["focused"].get<bool>());
}

// Family's members stand out of name order in the file, so the expected 5550101, 5550102, 5550103
// shows the sorting. Family comes before Work by name, which is why one RIGHT reaches Work.
const std::string kFamily = "Family|Cy;5550103|Ann;5550101|Bob;5550102\nWork|Di;5550200\n";
const std::string k2490(2490, '9');

INSTANTIATE_TEST_SUITE_P(
    Picks, InsertList,
    ::testing::Values(
        InsertCase{
            "ThreePhonesInNameOrder", kFamily, "", {"SOFT1"}, "5550101;5550102;5550103;", 24},
        InsertCase{"AfterANumberEndingInASemicolon",
                   kFamily,
                   "123;",
                   {"SOFT1"},
                   "123;5550101;5550102;5550103;",
                   28},
        InsertCase{"TheOtherListChosenInTheSpinBox",
                   kFamily,
                   "123;",
                   {"RIGHT", "SOFT1"},
                   "123;5550200;",
                   12},
        InsertCase{"AListWithoutMembers", "Empty\n", "12", {"SOFT1"}, "12", 2},
        InsertCase{"NoListsToChoose", "", "12", {"SOFT1"}, "12", -1},
        InsertCase{"BackChoosesNothing", kFamily, "12", {"SOFT2"}, "12", -1},
        InsertCase{"BackKeyChoosesNothing", kFamily, "12", {"BACK"}, "12", -1},
        InsertCase{"AfterANumberWithoutASemicolon",
                   kFamily,
                   "123",
                   {"SOFT1"},
                   "123;5550101;5550102;5550103;",
                   28},
        // 2,490 characters, the ";" put between and a list of 9 more.
        InsertCase{"AListThatFitsExactly",
                   "Long|A;12345|C;12\n",
                   k2490,
                   {"SOFT1"},
                   k2490 + ";12345;12;",
                   2500}),
    [](const ::testing::TestParamInfo<InsertCase>& info) { return std::string(info.param.name); });

// One phone past the field's 2,500 characters keeps the whole list out, with a box.
TEST_F(ListScreensTest, InsertListThatWouldNotFitGoesInNotAtAllAndSaysSo) {
    // The list needs 1 + 6 + 10 + 2 = 19 characters, which makes 2,509. A's phone would still fit
    // (2,497) and so would C's after it (2,499), so an insertion that went phone by phone would
    // leave a trace in the field.
    WriteProgramFile("maillist.dat", "Long|A;12345|B;123456789|C;1\n");
    StartProgram();
    Press("SOFT1");
    Type(k2490);
    ChooseMenuItem(u"Menu/Insert List");
    Press("SOFT1");
    json box = Dump()["messagebox"];
    ASSERT_TRUE(box.is_object());
    EXPECT_EQ(box["caption"], "Compose SMS");
    EXPECT_EQ(box["text"], "The recipients do not fit in the To field (2500 characters at most).");
    Press("ACTION");
    ASSERT_EQ(Front()["text"], "New SMS");
    json to = Child("Edit");
    EXPECT_EQ(to["text"], k2490);
    EXPECT_EQ(to["selection"], json::array({2490, 2490}));
    EXPECT_TRUE(to["focused"].get<bool>());
}

TEST_F(ListScreensTest, InsertListWhileThePhoneBookLoadsAnswersWithTheBusyBox) {
    WriteProgramFile("maillist.dat", kFamily);
    StartProgram();
    Press("SOFT1");
    SetPhoneBookBusy(1);
    ChooseMenuItem(u"Menu/Insert List");
    json box = Dump()["messagebox"];
    ASSERT_TRUE(box.is_object());
    EXPECT_EQ(box["text"], "Initializing phone book. Please try again later.");
    EXPECT_EQ(box["caption"], "Error Msg");
    Press("ACTION");
    EXPECT_EQ(Dump()["caption"], "New SMS");
    // The text is printed on failure: a selection other than 0 is taken as a trace of a picker
    // having been started.
    EXPECT_EQ(ListTable->selection, 0) << "the picker was asked for";
}

} // namespace
