// What SaveLists writes, LoadLists reads back as the same table, whatever the texts.
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

#include "list_test_support.h"

namespace {

// Characters a text can hold, besides the separators: ASCII, Latin, CJK, a CR,
// a byte-order mark, the replacement character and characters above the BMP.
const std::u16string kSingles = u" !#$%&'()*+,-./0123456789:<=>?@ABCXYZ[\\]^_`abcxyz{}~\t\r"
                                u"\u00A6\u00E9\u00FC\u4E2D\uFEFF\uFFFD\uFFFF";
const std::u16string kPairs[] = {u"\U0001F600", u"\U00010000", u"\U0010FFFF"};

std::u16string RandomText(std::mt19937& random) {
    std::uniform_int_distribution<size_t> length(1, 49);
    size_t target = length(random);
    std::u16string text;
    while (text.size() < target) {
        if (random() % 8 == 0 && text.size() + 2 <= target) {
            text += kPairs[random() % std::size(kPairs)];
        } else {
            text += kSingles[random() % kSingles.size()];
        }
    }
    return text;
}

Lists RandomTable(std::mt19937& random) {
    Lists lists(random() % (MAX_LISTS + 1));
    for (List& list : lists) {
        list.name = RandomText(random);
        list.members.resize(random() % (MAX_LIST_MEMBERS + 1));
        for (Member& member : list.members) {
            member = {RandomText(random), RandomText(random)};
        }
    }
    return lists;
}

TEST_F(ListFileTest, AnyTableWithoutSeparatorsComesBackUnchanged) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        Lists table = RandomTable(random);
        ASSERT_EQ(LoadLists(nullptr), 1);
        FillTable(ListTable, table);
        SaveLists(nullptr);
        std::string file = ReadProgramFile("maillist.dat");

        NewTable();
        ASSERT_EQ(LoadLists(nullptr), 1) << file;
        ASSERT_EQ(ListsOf(*ListTable), table) << file;
        SaveLists(nullptr);
        ASSERT_EQ(ReadProgramFile("maillist.dat"), file);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ListFileTest, BarsInAnyTextNeverBreakTheNextStart) {
    // Bars as a list name, at either end of a text, doubled, and as a whole text:
    // written as they stand they would cut the name or leave a member without phone.
    const Lists table = {
        {u"|Fam|", {{u"a|b", u"1|"}, {u"|", u"||2"}, {u"c", u"|"}}},
        {u"||", {{u"x", u"3"}, {u"y||z", u"4"}}},
    };
    ASSERT_EQ(LoadLists(nullptr), 1);
    FillTable(ListTable, table);
    SaveLists(nullptr);

    NewTable();
    ASSERT_EQ(LoadLists(nullptr), 1);

    Lists expected = table;
    for (List& list : expected) {
        std::replace(list.name.begin(), list.name.end(), u'|', u'\u00A6');
        for (Member& member : list.members) {
            std::replace(member.name.begin(), member.name.end(), u'|', u'\u00A6');
            std::replace(member.phone.begin(), member.phone.end(), u'|', u'\u00A6');
        }
    }
    EXPECT_EQ(ListsOf(*ListTable), expected);
    EXPECT_TRUE(Boxes().empty());
}

TEST(ListFileStoreText, StoresBarsAsBrokenBarsNewlinesAsSpacesAndCutsAt49) {
    struct Case {
        std::u16string source;
        std::u16string stored;
    } cases[] = {
        {u"", u""},
        {u"Mum", u"Mum"},
        {u"|a||b|", u"\u00A6a\u00A6\u00A6b\u00A6"},
        // A name taken from a contact may hold a line break.
        {u"Ann\nSmith\n", u"Ann Smith "},
        {std::u16string(49, u'x'), std::u16string(49, u'x')},
        {std::u16string(80, u'|'), std::u16string(49, u'\u00A6')},
        {std::u16string(47, u'x') + u"\U0001F600", std::u16string(47, u'x') + u"\U0001F600"},
        {std::u16string(48, u'x') + u"\U0001F600", std::u16string(48, u'x')},
        {std::u16string(48, u'x') + u"\xD83D", std::u16string(48, u'x')},
        {std::u16string(48, u'x') + u"e\u0301", std::u16string(48, u'x')},
        {std::u16string(47, u'x') + u"\U0001F44D\U0001F3FD", std::u16string(47, u'x')},
    };
    for (const Case& c : cases) {
        WCHAR field[LIST_TEXT_SIZE];
        std::fill(std::begin(field), std::end(field), u'?');
        StoreListText(field, c.source.c_str());
        EXPECT_EQ(Utf8(field), Utf8(c.stored)) << Utf8(c.source);
    }
}

} // namespace
