// maillist.dat contents -> the list table, or the box that refuses them.
#include <windows.h>

#include <string>

#include "handset/faults.h"
#include "list_test_support.h"

namespace {

struct LoadCase {
    const char* title;
    std::string file;
    Lists expected;
    int result = 1;
    std::u16string box = u""; // the one box shown, if any
};

std::u16string Repeat(char16_t c, size_t n) {
    return std::u16string(n, c);
}

const std::u16string kGrinning = u"\U0001F600"; // one character, two units

const LoadCase kLoadCases[] = {
    {"EmptyFile", "", {}},
    {"OneListTwoMembers",
     "Family|Mum;111|Dad;222\n",
     {{u"Family", {{u"Mum", u"111"}, {u"Dad", u"222"}}}}},
    {"NameOnly", "Solo\n", {{u"Solo", {}}}},
    {"LastLineWithoutNewline", "A|m;1\nSolo", {{u"A", {{u"m", u"1"}}}, {u"Solo", {}}}},
    {"SixMembersKeepFive",
     "L|a;1|b;2|c;3|d;4|e;5|f;6\n",
     {{u"L", {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}, {u"d", u"4"}, {u"e", u"5"}}}}},
    // Reading stops at the fifth member before it looks for the sixth one's phone.
    {"SixthMemberWithoutPhoneIsIgnored",
     "L|a;1|b;2|c;3|d;4|e;5|f\n",
     {{u"L", {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}, {u"d", u"4"}, {u"e", u"5"}}}}},
    {"ThirdLineIgnored", "A\nB\nC\n", {{u"A", {}}, {u"B", {}}}},
    // A blank line holds no list and hides none of the lines after it.
    {"EmptyFirstLineSkipped", "\nA|m;1\n", {{u"A", {{u"m", u"1"}}}}},
    {"BlankLinesOfEveryKindSkipped",
     "  \t\n\r\n\r\r\n|||\nA|m;1\n\nB\nC\n",
     {{u"A", {{u"m", u"1"}}}, {u"B", {}}}},
    // A blank name with members is a list all the same, as it was always read.
    {"BlankNameWithMembersKept", "  |m;1\n", {{u"  ", {{u"m", u"1"}}}}},
    {"LeadingBarsSkipped", "||Fam|m;1\n", {{u"Fam", {{u"m", u"1"}}}}},
    {"SemicolonBetweenMembersReadsLikeABar",
     "Fam|a;1;b;2\n",
     {{u"Fam", {{u"a", u"1"}, {u"b", u"2"}}}}},
    {"DoubledSeparatorsReadAsOne", "Fam|a;;1||b;;2\n", {{u"Fam", {{u"a", u"1"}, {u"b", u"2"}}}}},
    // Only the bar that ends the name is consumed; the first member's name stops at ";".
    {"DoubledBarAfterTheNameStartsTheFirstMember", "Fam||a;1\n", {{u"Fam", {{u"\u00A6a", u"1"}}}}},
    {"SemicolonInListNameKept", "A;B|m;1\n", {{u"A;B", {{u"m", u"1"}}}}},
    {"MemberWithoutPhoneIsCorrupt", "Work|Boss\n", {}, 0, u"List name: \"Work\" is corrupted!!!"},
    {"EmptyMemberNameMakesTheNumberTheName",
     "Work|;123\n",
     {},
     0,
     u"List name: \"Work\" is corrupted!!!"},
    {"CorruptSecondLineKeepsTheFirstList",
     "A|m;1\nWork|Boss|x\n",
     {{u"A", {{u"m", u"1"}}}},
     0,
     u"List name: \"Work\" is corrupted!!!"},
    {"CorruptListNamedAsCutTo49",
     std::string(60, 'W') + "|Boss\n",
     {},
     0,
     u"List name: \"" + Repeat(u'W', 49) + u"\" is corrupted!!!"},
    {"ListNameWithPercentShownLiterally",
     "%s%n|Boss\n",
     {},
     0,
     u"List name: \"%s%n\" is corrupted!!!"},
    {"TextsCutTo49",
     std::string(50, 'N') + "|" + std::string(51, 'm') + ";" + std::string(70, '1'),
     {{Repeat(u'N', 49), {{Repeat(u'm', 49), Repeat(u'1', 49)}}}}},
    // A physical line of more than 1023 characters is read as lines of 1023.
    {"LongLineReadInPieces",
     std::string(1030, 'N') + "|m;1\n",
     {{Repeat(u'N', 49), {}}, {Repeat(u'N', 7), {{u"m", u"1"}}}}},
    {"TenMegabyteLineReadsTwoPieces",
     std::string(10 << 20, 'x'),
     {{Repeat(u'x', 49), {}}, {Repeat(u'x', 49), {}}}},
    {"Utf8Texts",
     "M\xC3\xBCller|Ren\xC3\xA9\xF0\x9F\x98\x80;+49 111\n",
     {{u"M\u00FCller", {{u"Ren\u00E9" + kGrinning, u"+49 111"}}}}},
    {"ByteOrderMarkStartsTheFirstName",
     "\xEF\xBB\xBF"
     "Fam|m;1\n",
     {{u"\uFEFFFam", {{u"m", u"1"}}}}},
    // A file written on another system: CRLF is a line end, a lone CR is a character.
    {"CrLfIsALineEnd", "Fam|m;1\r\nSolo\r\n", {{u"Fam", {{u"m", u"1"}}}, {u"Solo", {}}}},
    {"LoneCrKept", "Fa\rm|m;1\r\r\n", {{u"Fa\rm", {{u"m", u"1\r"}}}}},
    {"InvalidBytesReadAsReplacement", "F\xFFm|a\x80;1\n", {{u"F\uFFFDm", {{u"a\uFFFD", u"1"}}}}},
    {"NulByteEndsTheLinesText",
     std::string("Fa\0m|x\n", 7) + "B|m;1\n",
     {{u"Fa", {}}, {u"B", {{u"m", u"1"}}}}},
    // The first member's name ends at ";" only, so it can hold a bar from the file;
    // it is stored as a broken bar, like every bar that enters the table.
    {"BarInFirstMemberNameStoredAsBrokenBar",
     "L|a|b;1|c;2\n",
     {{u"L", {{u"a\u00A6b", u"1"}, {u"c", u"2"}}}}},
    // 48 units and a pair: the cut at 49 would split the pair, so it ends before it.
    {"CutNeverSplitsASurrogatePair",
     std::string(48, 'a') + "\xF0\x9F\x98\x80"
                            "b\n",
     {{Repeat(u'a', 48), {}}}},
    {"PairEndingAt49Kept",
     std::string(47, 'a') + "\xF0\x9F\x98\x80"
                            "b\n",
     {{Repeat(u'a', 47) + kGrinning, {}}}},
};

void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.title;
}

class LoadListsTest : public ListFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadListsTest, ReadsTheFileIntoTheTable) {
    const LoadCase& c = GetParam();
    WriteProgramFile("maillist.dat", c.file);
    ListTable->selection = -1;

    EXPECT_EQ(LoadLists(nullptr), c.result);

    EXPECT_EQ(ListsOf(*ListTable), c.expected);
    EXPECT_EQ(ListTable->selection, -1) << "the file never touches the selection";
    auto boxes = Boxes();
    if (c.box.empty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Utf8(boxes[0].text), Utf8(c.box));
        EXPECT_EQ(boxes[0].caption, u"Error Msg");
    }
    EXPECT_EQ(ReadProgramFile("maillist.dat"), c.file) << "reading never changes the file";
}

INSTANTIATE_TEST_SUITE_P(ListFile, LoadListsTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(ListFileTest, MissingFileIsCreatedEmpty) {
    EXPECT_EQ(LoadLists(nullptr), 1);

    EXPECT_EQ(ListTable->count, 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ReadProgramFile("maillist.dat"), "");
}

TEST_F(ListFileTest, FileThatCanBeNeitherOpenedNorCreated) {
    handset::faults::Add({"_wfopen@r"});
    handset::faults::Add({"_wfopen@w+"});

    EXPECT_EQ(LoadLists(nullptr), 0);

    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Failed to open list file!");
    EXPECT_EQ(boxes[0].type, static_cast<unsigned>(MB_ICONWARNING));
    EXPECT_FALSE(ProgramFileExists("maillist.dat"));
}

TEST_F(ListFileTest, FileThatIsThereButCannotBeReadIsKept) {
    // Creating it anew with "w+" would empty it: the start fails instead.
    WriteProgramFile("maillist.dat", "A|m;1\n");
    handset::faults::Add({"_wfopen@r"});

    EXPECT_EQ(LoadLists(nullptr), 0);

    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Failed to open list file!");
    EXPECT_EQ(handset::faults::CallCount("_wfopen@w+"), 0u);
    SaveLists(nullptr);
    EXPECT_EQ(ReadProgramFile("maillist.dat"), "A|m;1\n");
}

TEST_F(ListFileTest, NoTableReadsNothing) {
    WriteProgramFile("maillist.dat", "A|m;1\n");
    LocalFree(ListTable);
    ListTable = nullptr;

    EXPECT_EQ(LoadLists(nullptr), 0);
    EXPECT_TRUE(Boxes().empty());
}

} // namespace
