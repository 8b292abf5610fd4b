// The list view in report view: its messages and answers, the keys it reports, and the
// order in which it asks its parent to draw.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include <unicode/ucol.h>

#include "collate.h"
#include "handset/device_root.h"
#include "handset/surface.h"
#include "parent_window.h"

namespace {

using Lines = std::vector<std::string>;

// Without a column header row 0 starts at y = 0, so the rectangles and hit tests below are plain
// multiples of the row height. LVS_OWNERDRAWFIXED makes the view ask its parent for the row height
// (WM_MEASUREITEM) and for the drawing of rows (WM_DRAWITEM).
constexpr DWORD kOwnerDrawnStyle = WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER |
                                   LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS | LVS_SINGLESEL;

// Each helper sends its message to `list_`, so a test has to call Create first. The helpers hand
// back the view's own answers unchanged, and the tests check those as well as the state that
// results.
class ControlsListView : public ::testing::Test {
  protected:
    // The default height of 180 pixels holds exactly five rows of 36, the figure on which the
    // page, scroll and repaint numbers below depend. A second call replaces `list_` without
    // destroying the earlier view, so a test that creates several must destroy each one itself.
    HWND Create(DWORD style, RECT rect = {0, 0, 176, 180}) {
        list_ = parent_.CreateChild(WC_LISTVIEWW, style, rect);
        return list_;
    }

    // Returns the row where the item landed, or -1 when the view refuses it. `at` is only a
    // request: a sorted view picks the row itself, and an unsorted one limits it to the end of the
    // rows.
    int Insert(const std::u16string& text, int at = 0) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = at;
        // LVITEMW uses one non-const pointer for both setting and getting, hence the cast. Callers
        // pass temporaries that die when Insert returns, so the view must hold its own copy for
        // Text to read the name back later.
        item.pszText = const_cast<LPWSTR>(text.c_str());
        return static_cast<int>(
            SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }

    // The row travels in wParam and the column in `iSubItem`; column 0 is the item's own text. The
    // tests expect FALSE, with nothing added, for a row or a column that does not exist.
    BOOL SetText(int row, int subitem, const std::u16string& text) {
        LVITEMW item{};
        item.iSubItem = subitem;
        item.pszText = const_cast<LPWSTR>(text.c_str());
        return static_cast<BOOL>(
            SendMessageW(list_, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)));
    }

    // The view answers with the number of units it wrote, not counting the terminator. `size` does
    // count it: reading "+4412345" with size 4 gives "+44", length 3, with the terminator at index
    // 3.
    std::u16string Text(int row, int subitem, int size = 50) {
        // The filler is not a null, so the check below finds a terminator inside the buffer only
        // if the view wrote one there.
        std::u16string buffer(static_cast<size_t>(size), u'#');
        LVITEMW item{};
        item.iSubItem = subitem;
        item.pszText = buffer.data();
        item.cchTextMax = size;
        auto length = SendMessageW(list_, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(buffer[static_cast<size_t>(length)], u'\0');
        return buffer.substr(0, static_cast<size_t>(length));
    }

    void InsertColumn(int at, int width, const char16_t* caption) {
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH | LVCF_TEXT;
        column.cx = width;
        column.pszText = const_cast<LPWSTR>(caption);
        SendMessageW(list_, LVM_INSERTCOLUMNW, at, reinterpret_cast<LPARAM>(&column));
    }

    // Only bits in `mask` change; the others keep their value. With the default mask a `state` of
    // 0 therefore clears both selection and focus, while LVIS_SELECTED alone selects the row and
    // takes the focus from it.
    BOOL SetState(int row, UINT state, UINT mask = LVIS_SELECTED | LVIS_FOCUSED) {
        LVITEMW item{};
        item.state = state;
        item.stateMask = mask;
        return static_cast<BOOL>(
            SendMessageW(list_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item)));
    }

    // The search starts after `from` and leaves `from` itself out, so -1 searches from row 0. The
    // answer is the first row that matches, or -1 when none does.
    int Next(int from, UINT flags) {
        return static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, from, flags));
    }

    // Takes a point in the view's client coordinates and returns the row under it, or -1 when the
    // point is outside.
    int HitTest(POINT point) {
        LVHITTESTINFO info{};
        info.pt = point;
        return static_cast<int>(
            SendMessageW(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    }

    int Top() { return static_cast<int>(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0)); }

    // Answers WM_MEASUREITEM with rows of `height` pixels.
    void MeasureRowsAs(UINT height) {
        // The tests install this before Create, so the answer is ready whenever the view asks for
        // its height. Returning true makes `*result` the answer to the message; false leaves the
        // message to the parent's usual handling.
        parent_.OnMessage([height](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
            if (msg != WM_MEASUREITEM) {
                return false;
            }
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = height;
            *result = TRUE;
            return true;
        });
    }

    // Twenty rows of 36 pixels, the first selected; the parent hands every key it is
    // told of to `onKey` before the view acts on it.
    void TwentyRowsAnsweringKeys(std::function<void(const NMLVKEYDOWN*)> onKey) {
        MeasureRowsAs(36);
        Create(kOwnerDrawnStyle);
        for (int i = 0; i < 20; ++i) {
            Insert(u"row", i);
        }
        SetState(0, LVIS_SELECTED | LVIS_FOCUSED);
        // The handler goes in after the rows and the first selection, so `onKey` sees only what
        // follows that setup. It answers WM_MEASUREITEM with the same 36 pixels, which keeps the
        // height unchanged if the view asks again.
        parent_.OnMessage([onKey](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
            if (msg == WM_MEASUREITEM) {
                reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 36;
                *result = TRUE;
                return true;
            }
            // The cast is made before the kind of message is known, but `key` is read only after
            // the test for WM_NOTIFY. Reading `hdr.code` then is valid for each notification,
            // because they all start with an NMHDR; `wVKey` has a meaning only once the code is
            // LVN_KEYDOWN.
            auto* key = reinterpret_cast<NMLVKEYDOWN*>(lParam);
            if (msg == WM_NOTIFY && key->hdr.code == LVN_KEYDOWN) {
                onKey(key);
            }
            // False here, even after `onKey` ran, lets the key go on to the view, so a test sees
            // the view act on whatever state `onKey` left behind.
            return false;
        });
    }

    vt_test::ParentWindow parent_;
    HWND list_ = nullptr;
};

TEST_F(ControlsListView, SortedViewAnswersWhereEachNameLanded) {
    Create(WS_VISIBLE | LVS_REPORT | LVS_SORTASCENDING | LVS_SINGLESEL);
    struct Case {
        const char16_t* name;
        int landed;
    };
    // Case does not count; an equal name goes after the names already there; an accented
    // letter sorts with its base letter. A name for the end may follow one that went to
    // the front.
    const Case cases[] = {{u"Zed", 0},  {u"amy", 0},       {u"Bob", 1}, {u"bob", 2},
                          {u"Amy", 1},  {u"", 0},          {u"Zz", 6},  {u"\u00C9mile", 5},
                          {u"amya", 3}, {u"\u00E9mile", 7}};
    // Each insertion asks for row 0, so the answer can only come from the sort. For example "bob"
    // lands at 2, after the equal "Bob" at 1. The second accented name lands at 7: the first went
    // in at 5 and "amya" then pushed it to 6.
    for (const Case& c : cases) {
        // The label narrows only the first unit of the name. For an empty name that unit is its
        // terminator, so the range stays within the string.
        EXPECT_EQ(Insert(c.name, 0), c.landed) << std::string(c.name, c.name + 1);
    }
    std::vector<std::u16string> rows;
    for (int i = 0; i < SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0); ++i) {
        rows.push_back(Text(i, 0));
    }
    // Reading the rows back checks the order itself, which the returned indexes alone would not
    // prove.
    EXPECT_EQ(rows, (std::vector<std::u16string>{u"", u"amy", u"Amy", u"amya", u"Bob", u"bob",
                                                 u"\u00C9mile", u"\u00E9mile", u"Zed", u"Zz"}));
}

// Names of several scripts, added in the order given, come out in the order of the
// device's locale, or of the root collation when it names none: accents after their
// base letter, case ignored in every script (so equal names keep the order they came in).
TEST_F(ControlsListView, SortedViewFollowsTheCollationOfTheDevicesLocale) {
    struct Case {
        const char* locale;
        std::vector<std::u16string> added;
        std::vector<std::u16string> rows;
    };
    // In each case the names are added in an order that differs from the expected one, so a view
    // that merely appended them or put each one first would fail. Names that differ only in case,
    // such as the two accented ones in the first case, must come out in the order they were added.
    const Case cases[] = {
        {"",
         {u"Zoe", u"\u0141ukasz", u"\u00C9mile", u"\u00C4rger", u"\u00E9mile"},
         {u"\u00C4rger", u"\u00C9mile", u"\u00E9mile", u"\u0141ukasz", u"Zoe"}},
        {"",
         {u"\u0411\u043E\u0440\u0438\u0441", u"\u0430\u043D\u043D\u0430",
          u"\u0410\u043D\u043D\u0430"},
         {u"\u0430\u043D\u043D\u0430", u"\u0410\u043D\u043D\u0430",
          u"\u0411\u043E\u0440\u0438\u0441"}},
        {"",
         {u"\u03C9\u03BC\u03AD\u03B3\u03B1", u"\u0391\u03BB\u03C6\u03B1", u"Beta"},
         {u"Beta", u"\u0391\u03BB\u03C6\u03B1", u"\u03C9\u03BC\u03AD\u03B3\u03B1"}},
        // Swedish keeps Ä as a letter of its own, after Z.
        {"sv", {u"\u00C4rger", u"Zoe", u"Anna"}, {u"Anna", u"Zoe", u"\u00C4rger"}},
        // A locale the collation does not know is the root's order.
        {"xx_YY", {u"Zoe", u"\u00C4rger"}, {u"\u00C4rger", u"Zoe"}},
    };
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directories.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("listview-collation-" + std::to_string(getpid()));
    int device = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // A device of its own for each locale: the setting is read for each device.
        ASSERT_TRUE(handset::device::SetRoot(root / std::to_string(device++)));
        ASSERT_TRUE(handset::device::SetSetting("locale", c.locale));
        // The device root and its locale are set before the view exists, so they are in place by
        // the time it compares its first names.
        Create(WS_VISIBLE | LVS_REPORT | LVS_SORTASCENDING | LVS_SINGLESEL);
        for (const std::u16string& name : c.added)
            Insert(name, 0);
        std::vector<std::u16string> rows;
        for (int i = 0; i < SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0); ++i)
            rows.push_back(Text(i, 0));
        EXPECT_EQ(rows, c.rows);
        // The next case creates another view under the same parent, so this one goes first and
        // `list_` refers to the only list left.
        DestroyWindow(list_);
    }
    std::filesystem::remove_all(root);
}

// Names of letters, digits and spaces only are compared without asking the collation
// when it is the root's: the answer must be the collation's own, for every pair.
TEST_F(ControlsListView, PlainNamesCompareAsTheRootCollationDoes) {
    // No locale is set under this root, which is the condition for the shortcut that this test
    // compares with the collation.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("listview-plain-" + std::to_string(getpid()));
    ASSERT_TRUE(handset::device::SetRoot(root));
    // ICU calls return at once when the status they are given already holds a failure, so it has
    // to start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Secondary strength compares base letters and accents but leaves out case, which is a
    // tertiary difference. This makes "Anna Keller" and "anna keller" equal, as the sorted view
    // requires.
    ucol_setStrength(collator, UCOL_SECONDARY);
    // Every name of up to two of these, and some longer ones; one with a hyphen and one
    // with an accent, which take the collation's own road.
    const std::u16string units = u" 09aAbZz";
    // "Zoe 2" and "zoe 10" check that digits compare one by one, where 1 comes before 2, and not
    // as whole numbers. "Al Bo" and "Albo" check that a space counts as a character of its own.
    std::vector<std::u16string> names{u"",          u"Anna Keller", u"anna keller",
                                      u"Anna-Lena", u"Ann\u00E9",   u"Zoe 2",
                                      u"zoe 10",    u"Al Bo",       u"Albo"};
    // Eight units give 8 single names and 64 pairs. With the nine above that makes 81 names, or
    // 6561 comparisons below, since each name meets every name in both orders, itself included.
    for (char16_t first : units) {
        names.push_back(std::u16string(1, first));
        for (char16_t second : units)
            names.push_back(std::u16string{first, second});
    }
    for (const std::u16string& a : names) {
        for (const std::u16string& b : names) {
            // ICU answers with exactly -1, 0 or 1, and the check below is for equality.
            // CompareNames must therefore return those same values; the right sign alone is not
            // enough.
            const int expected = ucol_strcoll(
                collator, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
            // ASSERT ends the test at the first pair that differs, so one wrong rule does not
            // report thousands of pairs.
            ASSERT_EQ(handset::controls::CompareNames(a, b), expected)
                << std::string(a.begin(), a.end()) << " / " << std::string(b.begin(), b.end());
        }
    }
    ucol_close(collator);
    std::filesystem::remove_all(root);
}

TEST_F(ControlsListView, UnsortedViewInsertsWhereAskedWithinTheRows) {
    Create(WS_VISIBLE | LVS_REPORT);
    EXPECT_EQ(Insert(u"a", 0), 0);
    // Row 7 does not exist, so "b" goes to the end, which is row 1. "c" at 1 then gives a, c, b,
    // and "d" at 0 gives d, a, c, b.
    EXPECT_EQ(Insert(u"b", 7), 1);
    EXPECT_EQ(Insert(u"c", 1), 1);
    EXPECT_EQ(Insert(u"d", 0), 0);
    EXPECT_EQ(Text(0, 0) + Text(1, 0) + Text(2, 0) + Text(3, 0), u"dacb");
    // A negative row is refused with -1, unlike a row past the end, which is moved back to the
    // last place.
    LVITEMW negative{};
    negative.mask = LVIF_TEXT;
    negative.iItem = -1;
    EXPECT_EQ(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&negative)), -1);
}

TEST_F(ControlsListView, InsertingAColumnAtAPositionShiftsTheLaterOnes) {
    Create(WS_VISIBLE | LVS_REPORT);
    InsertColumn(0, 40, u"Date");
    // Also inserted at 0, so Sender takes column 0 with its 130 pixels and Date moves to column 1
    // with its 40.
    InsertColumn(0, 130, u"Sender");
    EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0), 130);
    EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 1, 0), 40);
    // The width is in the low word of lParam. Column 2, tried below, is refused because only
    // columns 0 and 1 exist.
    EXPECT_TRUE(SendMessageW(list_, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(128, 0)));
    EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0), 128);
    EXPECT_FALSE(SendMessageW(list_, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(10, 0)));

    Insert(u"row");
    EXPECT_TRUE(SetText(0, 1, u"3/5"));
    EXPECT_FALSE(SetText(0, 2, u"no such column"));
    EXPECT_FALSE(SetText(1, 0, u"no such row"));
    EXPECT_EQ(Text(0, 1), u"3/5");
}

// A row keeps all its texts together: each change of one, longer or shorter, set before
// the ones ahead of it or past what a short row holds, leaves the others as they were.
TEST_F(ControlsListView, EachTextOfARowStaysWhateverTheOthersBecome) {
    Create(WS_VISIBLE | LVS_REPORT);
    InsertColumn(0, 60, u"Name");
    InsertColumn(1, 60, u"Phone");
    InsertColumn(2, 50, u"Loc");
    Insert(u"Anna");
    // Both lengths are well beyond the short texts they replace. The 60 units also exceed Text's
    // default buffer of 50, so the checks below read with a size of 100 to get the whole text.
    const std::u16string longName(60, u'n');
    const std::u16string longNumber(45, u'7');
    struct Step {
        int subitem;
        std::u16string text;
        std::u16string expected[3];
    };
    // The steps build on each other, and each lists all three texts expected after it. The first
    // sets the last column while the middle one is still empty. Later ones grow and shrink the
    // first two, so the texts stored behind them would move, and a wrong offset or length would
    // show in a neighbour.
    const Step steps[] = {
        {2, u"S", {u"Anna", u"", u"S"}},
        {1, u"+4412345", {u"Anna", u"+4412345", u"S"}},
        {0, longName, {longName, u"+4412345", u"S"}},
        {1, longNumber, {longName, longNumber, u"S"}},
        {0, u"", {u"", longNumber, u"S"}},
        {1, u"1", {u"", u"1", u"S"}},
        {2, longName, {u"", u"1", longName}},
        {0, u"Bo", {u"Bo", u"1", longName}},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(SetText(0, step.subitem, step.text));
        for (int subitem = 0; subitem < 3; ++subitem) {
            EXPECT_EQ(Text(0, subitem, 100), step.expected[subitem])
                << "after setting " << step.subitem << " to " << step.text.size()
                << " units, subitem " << subitem;
        }
    }
    // A column put in before the others takes an empty text; the texts move with theirs.
    InsertColumn(0, 10, u"Mark");
    EXPECT_EQ(Text(0, 0, 100), u"");
    EXPECT_EQ(Text(0, 1, 100), u"Bo");
    // Inserting one column at 0 raised each subitem by one: the long text was set as subitem 2 and
    // is now read as 3.
    EXPECT_EQ(Text(0, 3, 100), longName);
}

TEST_F(ControlsListView, ItemTextIsCutToTheBufferItIsGiven) {
    Create(WS_VISIBLE | LVS_REPORT);
    InsertColumn(0, 100, u"Name");
    InsertColumn(1, 70, u"Phone");
    Insert(u"Anna");
    SetText(0, 1, u"+4412345");
    struct Case {
        int row, subitem, size;
        std::u16string text;
    };
    // The phone text has 8 units, so a buffer of 9 just holds it with its terminator, 4 leaves
    // room for three units and 1 for the terminator alone. Rows -1 and 3 do not exist; they must
    // give an empty, terminated text and not leave the buffer as it was.
    const Case cases[] = {
        {0, 0, 50, u"Anna"},    {0, 1, 50, u"+4412345"}, {0, 1, 4, u"+44"}, {0, 1, 1, u""},
        {0, 1, 9, u"+4412345"}, {-1, 1, 50, u""},        {3, 0, 50, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.row, c.subitem, c.size), c.text)
            << c.row << "/" << c.subitem << "/" << c.size;
    }
}

TEST_F(ControlsListView, SingleSelectionStatesAndTheSearchForThem) {
    Create(WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL);
    for (int i = 0; i < 4; ++i) {
        Insert(u"row", i);
    }
    EXPECT_EQ(Next(-1, LVNI_SELECTED), -1);
    EXPECT_TRUE(SetState(1, LVIS_SELECTED | LVIS_FOCUSED));
    // In a single-selection view this takes both states from row 1, as the checks below confirm:
    // the search finds row 2 first and row 1 reports no state at all.
    EXPECT_TRUE(SetState(2, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(Next(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(Next(-1, LVNI_FOCUSED), 2);
    EXPECT_EQ(Next(2, LVNI_SELECTED), -1);
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED), 0);

    // Selecting without the focus leaves the focus where it was.
    EXPECT_TRUE(SetState(0, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(Next(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(Next(-1, LVNI_FOCUSED), 2);

    // Item -1 is every item; the selection and the focus it sets stay on the first.
    EXPECT_TRUE(SetState(-1, 0));
    EXPECT_EQ(Next(-1, LVNI_SELECTED), -1);
    EXPECT_EQ(Next(-1, LVNI_FOCUSED), -1);
    EXPECT_FALSE(SetState(9, LVIS_SELECTED));
    EXPECT_TRUE(SetState(-1, LVIS_SELECTED | LVIS_FOCUSED));
    // Searching after row 0 and finding nothing shows that rows 1 to 3 got neither state, though
    // the request named every item.
    EXPECT_EQ(Next(0, LVNI_SELECTED), -1);
    EXPECT_EQ(Next(0, LVNI_FOCUSED), -1);

    // A deleted row takes its states with it; those of the rows after it move up.
    auto remove = [this](int row) { SendMessageW(list_, LVM_DELETEITEM, row, 0); };
    // Row 0 held both states. They must vanish with it and not pass to the row that now takes
    // index 0.
    remove(0);
    EXPECT_EQ(Next(-1, LVNI_SELECTED), -1);
    EXPECT_EQ(Next(-1, LVNI_FOCUSED), -1);
    // Three rows are left. Selecting 1 and then 2 checks that after a deletion the view still
    // knows which row to clear.
    EXPECT_TRUE(SetState(1, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_TRUE(SetState(2, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED), 0);
    // The selected row 2 becomes row 1. Selecting row 0 next must clear it at its new index, so a
    // stale index would leave two rows selected.
    remove(0);
    EXPECT_EQ(Next(-1, LVNI_SELECTED), 1);
    EXPECT_TRUE(SetState(0, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(Next(-1, LVNI_SELECTED), 0);
    EXPECT_EQ(Next(0, LVNI_SELECTED), -1);
    EXPECT_EQ(Next(0, LVNI_FOCUSED), -1);
}

TEST_F(ControlsListView, InsertedRowsKeepTheSelectionOnItsItem) {
    Create(WS_VISIBLE | LVS_REPORT | LVS_SORTASCENDING | LVS_SINGLESEL);
    Insert(u"m");
    SetState(0, LVIS_SELECTED | LVIS_FOCUSED);
    // "a" sorts before "m", so "m" moves from row 0 to row 1. The selection must follow the item
    // and not stay at the index.
    Insert(u"a");
    EXPECT_EQ(Next(-1, LVNI_SELECTED), 1);
    SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(Next(-1, LVNI_SELECTED), -1);
}

TEST_F(ControlsListView, RowsAreAsHighAsTheParentMeasuresThem) {
    MeasureRowsAs(36);
    Create(kOwnerDrawnStyle);
    for (int i = 0; i < 20; ++i) {
        Insert(u"row", i);
    }
    // 180 pixels of height divided by 36 is five full rows.
    EXPECT_EQ(SendMessageW(list_, LVM_GETCOUNTPERPAGE, 0, 0), 5);
    struct Case {
        POINT point;
        int row;
    };
    // The row is y / 36 rounded down: 35 is still row 0, 36 is row 1 and 179 is row 4. The right
    // and bottom edges, 176 and 180, are already outside. This view has no columns, so a row
    // answers across the full width.
    const Case cases[] = {{{2, 2}, 0},    {{2, 35}, 0},  {{2, 36}, 1},  {{175, 179}, 4},
                          {{2, 180}, -1}, {{-1, 2}, -1}, {{176, 2}, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(HitTest(c.point), c.row) << c.point.x << "," << c.point.y;
    }
}

TEST_F(ControlsListView, ScrollingGoesByWholeRowsAndStopsAtTheLastPage) {
    MeasureRowsAs(36);
    Create(kOwnerDrawnStyle);
    for (int i = 0; i < 20; ++i) {
        Insert(u"row", i);
    }
    struct Case {
        int dy;
        int top;
    };
    // 200 pixels are 5.6 rows: six; the last page starts at row 15.
    const Case cases[] = {{200, 6}, {17, 6}, {18, 7}, {-36, 6}, {1000, 15}, {-1000, 0}};
    // Each scroll starts from the top row the one before left, and the distance is rounded to the
    // nearest row: 17 pixels is less than half a row and moves nothing, 18 is half and moves one.
    // 1000 pixels would be 28 rows and stops at 20 - 5 = 15.
    for (const Case& c : cases) {
        EXPECT_TRUE(SendMessageW(list_, LVM_SCROLL, 1, c.dy));
        EXPECT_EQ(Top(), c.top) << c.dy;
    }
    EXPECT_EQ(HitTest({2, 2}), 0);
    // A row below the view is scrolled only until it is the last one shown, so the top becomes 12
    // - 5 + 1 = 8. Row 3, above the view, becomes the top itself. Row 20 is refused, since the
    // last row is 19.
    EXPECT_TRUE(SendMessageW(list_, LVM_ENSUREVISIBLE, 12, FALSE));
    EXPECT_EQ(Top(), 8);
    EXPECT_EQ(HitTest({2, 2}), 8);
    EXPECT_TRUE(SendMessageW(list_, LVM_ENSUREVISIBLE, 3, FALSE));
    EXPECT_EQ(Top(), 3);
    EXPECT_FALSE(SendMessageW(list_, LVM_ENSUREVISIBLE, 20, FALSE));
}

TEST_F(ControlsListView, KeysGoToTheParentBeforeUpAndDownMoveTheSelection) {
    Create(kOwnerDrawnStyle);
    for (int i = 0; i < 3; ++i) {
        Insert(u"row", i);
    }
    SetState(0, LVIS_SELECTED | LVIS_FOCUSED);
    parent_.OnMessage([this](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT*) {
        auto* key = reinterpret_cast<NMLVKEYDOWN*>(lParam);
        if (msg == WM_NOTIFY && key->hdr.code == LVN_KEYDOWN) {
            // Next sends a message back to the view while it is still waiting for the notification
            // to return. The row noted is therefore the selection as the view had it before acting
            // on the key.
            parent_.Note("key " + std::to_string(key->wVKey) + " while " +
                         std::to_string(Next(-1, LVNI_SELECTED)) + " is selected");
        }
        return false;
    });
    struct Case {
        UINT key;
        int selected; // afterwards
    };
    // The presses run on from one another over three rows. Down stops at row 2 and Up at row 0,
    // with no wrapping. Return, Left and '5' are reported like the others but move nothing.
    const Case cases[] = {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_DOWN, 2}, {VK_UP, 1}, {VK_RETURN, 1},
                          {VK_LEFT, 1}, {'5', 1},     {VK_UP, 0},   {VK_UP, 0}};
    for (const Case& c : cases) {
        int before = Next(-1, LVNI_SELECTED);
        vt_test::PressKey(list_, c.key);
        std::string lvnKeyDown = std::to_string(static_cast<int>(LVN_KEYDOWN));
        // Take empties the log, so equality here means that each press gave exactly one key notice
        // and no other entry.
        EXPECT_EQ(parent_.Take(),
                  (Lines{"NOTIFY 5 " + lvnKeyDown, "key " + std::to_string(c.key) + " while " +
                                                       std::to_string(before) + " is selected"}));
        EXPECT_EQ(Next(-1, LVNI_SELECTED), c.selected) << c.key;
        EXPECT_EQ(Next(-1, LVNI_FOCUSED), c.selected) << c.key;
    }
}

TEST_F(ControlsListView, ASelectionThatTheParentMovedOnAKeyStaysWhereItPutIt) {
    TwentyRowsAnsweringKeys([this](const NMLVKEYDOWN* key) {
        if (key->wVKey == VK_UP && Next(-1, LVNI_SELECTED) == 0) {
            SetState(19, LVIS_SELECTED | LVIS_FOCUSED); // Up on the first row wraps to the last
        }
    });
    // The parent moves the selection from 0 to 19 during the notification. The view must notice
    // this and drop its own step; otherwise it would go on to row 18. Showing row 19 as the last
    // of five makes row 15 the top.
    vt_test::PressKey(list_, VK_UP);
    EXPECT_EQ(Next(-1, LVNI_SELECTED), 19);
    EXPECT_EQ(Next(-1, LVNI_FOCUSED), 19);
    EXPECT_EQ(Top(), 15); // and the row is shown
    // Now the selection is 19, so the parent's condition fails and the view makes its ordinary
    // move.
    vt_test::PressKey(list_, VK_UP);
    EXPECT_EQ(Next(-1, LVNI_SELECTED), 18);
}

TEST_F(ControlsListView, ARowThatTheParentScrolledOutOfViewOnAKeyIsShownAgain) {
    // Selects the row that is already selected, then scrolls away from it.
    TwentyRowsAnsweringKeys([this](const NMLVKEYDOWN*) {
        // This changes no state, so the view cannot rely on a change of selection to bring the row
        // back. The scroll of 200 pixels then moves six rows, which puts row 0 out of sight.
        SetState(0, LVIS_SELECTED | LVIS_FOCUSED);
        SendMessageW(list_, LVM_SCROLL, 1, 200);
    });
    // Neither key moves the selection, so the return to top row 0 comes from the view showing its
    // selected row again after the notification.
    const UINT keys[] = {VK_LEFT, '5'};
    for (UINT key : keys) {
        vt_test::PressKey(list_, key);
        EXPECT_EQ(Next(-1, LVNI_SELECTED), 0) << key;
        EXPECT_EQ(Top(), 0) << key;
    }
}

TEST_F(ControlsListView, AKeyWithWhichTheParentTookTheFocusAwayMovesNothing) {
    Create(kOwnerDrawnStyle);
    for (int i = 0; i < 3; ++i) {
        Insert(u"row", i);
    }
    HWND other = parent_.CreateChild(WC_LISTBOXW, WS_VISIBLE | WS_TABSTOP, {0, 0, 176, 20}, 6);
    parent_.OnMessage([other](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT*) {
        auto* key = reinterpret_cast<NMLVKEYDOWN*>(lParam);
        if (msg == WM_NOTIFY && key->hdr.code == LVN_KEYDOWN && key->wVKey == VK_UP) {
            SetFocus(other); // Up from the top row goes back to the field above
        }
        return false;
    });
    // The view has to hold the focus at first, so that the handler really takes it away during the
    // key.
    SetFocus(list_);
    vt_test::PressKey(list_, VK_UP);
    EXPECT_EQ(GetFocus(), other);
    // No row was selected before, and none may be now: once the focus is gone the view leaves the
    // key alone.
    EXPECT_EQ(Next(-1, LVNI_SELECTED), -1);
    SetFocus(list_);
    // Here the focus stays, so the key does act: from no selection, Down goes to the first row.
    vt_test::PressKey(list_, VK_DOWN);
    EXPECT_EQ(Next(-1, LVNI_SELECTED), 0);
}

TEST_F(ControlsListView, FocusChangesAreReported) {
    Create(kOwnerDrawnStyle);
    // Empties the log, so that only the two focus changes are compared below.
    parent_.Take();
    SetFocus(list_);
    SetFocus(parent_.Handle());
    EXPECT_EQ(parent_.Take(),
              (Lines{"NOTIFY 5 " + std::to_string(static_cast<int>(NM_SETFOCUS)),
                     "NOTIFY 5 " + std::to_string(static_cast<int>(NM_KILLFOCUS))}));
}

// The parent answers custom draw like the message list: every row announced, and one
// unread row switched to a bold font and a colour of its own.
class ControlsListViewDrawing : public ControlsListView {
  protected:
    void SetUp() override {
        LOGFONTW face{};
        face.lfHeight = 17;
        face.lfWeight = FW_NORMAL;
        listFont_ = CreateFontIndirectW(&face);
        face.lfWeight = FW_BOLD;
        boldFont_ = CreateFontIndirectW(&face);
    }

    // WM_SETFONT does not pass ownership of the font, and the view goes on using it. The window
    // therefore goes before the fonts, which the fixture deletes itself.
    void TearDown() override {
        DestroyWindow(list_);
        DeleteObject(listFont_);
        DeleteObject(boldFont_);
    }

    // Compares handles, not font properties: the DC reports the very handle selected into it, so a
    // leaked or replaced font shows by name in the log.
    std::string FontName(HGDIOBJ font) const {
        return font == listFont_ ? "list" : font == boldFont_ ? "bold" : "other";
    }

    // `prepaintAnswer` decides whether the view announces each row: CDRF_NOTIFYITEMDRAW asks for
    // it, CDRF_DODEFAULT does not. Call this before Fill, which creates the view, so that the
    // 36-pixel height is there when asked for.
    void AnswerDrawing(LRESULT prepaintAnswer) {
        parent_.OnMessage([this, prepaintAnswer](HWND, UINT msg, WPARAM, LPARAM lParam,
                                                 LRESULT* result) {
            if (msg == WM_MEASUREITEM) {
                reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 36;
                *result = TRUE;
                return true;
            }
            if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_CUSTOMDRAW) {
                auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
                if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
                    parent_.Note("prepaint");
                    *result = prepaintAnswer;
                    return true;
                }
                if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                    int row = static_cast<int>(draw->nmcd.dwItemSpec);
                    parent_.Note("item " + std::to_string(row) + " state " +
                                 std::to_string(draw->nmcd.uItemState));
                    // Every row gets the bold font, but only row 1 keeps it.
                    SelectObject(draw->nmcd.hdc, boldFont_);
                    // Set on the DC for each announced row but never expected in a drawing. If the
                    // view failed to restore the DC after CDRF_DODEFAULT, the next drawing would
                    // show it as 030201 in place of 000000.
                    SetTextColor(draw->nmcd.hdc, RGB(1, 2, 3));
                    if (row == 1) {
                        // The view must carry this colour from the structure to the DC, where it
                        // replaces the one set just above. A COLORREF prints as blue, green, red,
                        // so 150, 75, 150 appears as 964B96.
                        draw->clrText = RGB(150, 75, 150);
                        draw->clrTextBk = RGB(255, 255, 255);
                        *result = CDRF_NEWFONT;
                    } else {
                        *result = CDRF_DODEFAULT;
                    }
                    return true;
                }
            }
            if (msg == WM_DRAWITEM) {
                auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
                char color[16];
                std::snprintf(color, sizeof color, "%06X",
                              static_cast<unsigned>(GetTextColor(item->hDC)));
                // Puts the whole draw request on one line, so a single comparison covers order,
                // rectangle, font and colour. `itemID` is unsigned; the cast makes the "no item"
                // value print as -1.
                parent_.Note(
                    "draw " + std::to_string(static_cast<int>(item->itemID)) + " type " +
                    std::to_string(item->CtlType) + " id " + std::to_string(item->CtlID) +
                    " action " + std::to_string(item->itemAction) + " state " +
                    std::to_string(item->itemState) + " rect " + std::to_string(item->rcItem.left) +
                    "," + std::to_string(item->rcItem.top) + "," +
                    std::to_string(item->rcItem.right) + "," + std::to_string(item->rcItem.bottom) +
                    " font " + FontName(GetCurrentObject(item->hDC, OBJ_FONT)) + " color " + color +
                    (item->hwndItem == list_ ? "" : " (other window)"));
                *result = TRUE;
                return true;
            }
            return false;
        });
    }

    void Fill(int rows) {
        Create(kOwnerDrawnStyle);
        SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(listFont_), TRUE);
        InsertColumn(0, 40, u"Date");
        // Goes in front of Date. The widths 134 + 40 give the 174 pixels that the drawn rectangles
        // end at, two short of the view's width.
        InsertColumn(0, 134, u"Sender");
        for (int i = 0; i < rows; ++i) {
            Insert(u"row", i);
        }
        // With no rows there is nothing to select; the refusal is ignored, and Fill(0) leaves an
        // empty view.
        SetState(0, LVIS_SELECTED | LVIS_FOCUSED);
    }

    // What the parent was asked to paint since it was last asked, without the notices.
    Lines Painted() {
        Lines painted;
        for (std::string& line : parent_.Take()) {
            // Searching backwards from position 0 can only match at the start, so this tests for
            // the prefix.
            if (line.rfind("NOTIFY", 0) != 0) {
                painted.push_back(std::move(line));
            }
        }
        return painted;
    }

    Lines Paint() {
        // Painting left over from the setup is done first and its log thrown away. Then the whole
        // view is invalidated and painted at once, so the lines returned belong to exactly one
        // full paint.
        UpdateWindow(parent_.Handle());
        parent_.Take();
        InvalidateRect(list_, nullptr, TRUE);
        UpdateWindow(list_);
        return parent_.Take();
    }

    HFONT listFont_ = nullptr;
    HFONT boldFont_ = nullptr;
};

TEST_F(ControlsListViewDrawing, EachRowIsAnnouncedThenDrawnWithTheDcTheParentPrepared) {
    AnswerDrawing(CDRF_NOTIFYITEMDRAW);
    Fill(3);
    // The list does not have the keyboard focus here, so row 0 shows state 1, selected only,
    // though it is also the focused item. Row 2 is back to the list font and black, which shows
    // that what row 1 changed did not carry over.
    EXPECT_EQ(Paint(),
              (Lines{
                  "prepaint",
                  "item 0 state 1",
                  "draw 0 type 102 id 5 action 1 state 1 rect 0,0,174,36 font list color 000000",
                  "item 1 state 0",
                  "draw 1 type 102 id 5 action 1 state 0 rect 0,36,174,72 font bold color 964B96",
                  "item 2 state 0",
                  "draw 2 type 102 id 5 action 1 state 0 rect 0,72,174,108 font list color 000000",
              }));
}

TEST_F(ControlsListViewDrawing, WithoutItemNotificationsRowsAreDrawnWithTheListFont) {
    AnswerDrawing(CDRF_DODEFAULT);
    Fill(2);
    SetFocus(list_);
    // The parent did not ask for item notices, so none appear and row 1 keeps the list font. With
    // the window focused, row 0 has state 17: selected (1) plus focus (16).
    EXPECT_EQ(Paint(),
              (Lines{
                  "prepaint",
                  "draw 0 type 102 id 5 action 1 state 17 rect 0,0,174,36 font list color 000000",
                  "draw 1 type 102 id 5 action 1 state 0 rect 0,36,174,72 font list color 000000",
              }));
}

TEST_F(ControlsListViewDrawing, AnEmptyFocusedListDrawsOnlyItsFocus) {
    AnswerDrawing(CDRF_NOTIFYITEMDRAW);
    Fill(0);
    SetFocus(list_);
    // The one request carries item -1, the focus action and the place where the first row would
    // be; no row is announced.
    EXPECT_EQ(Paint(),
              (Lines{
                  "prepaint",
                  "draw -1 type 102 id 5 action 4 state 16 rect 0,0,174,36 font list color 000000",
              }));
}

// A move of the selection paints again the two rows it changed and nothing else; a
// scroll paints the whole view.
TEST_F(ControlsListViewDrawing, ADownPaintsAgainOnlyTheRowsWhoseSelectionChanged) {
    AnswerDrawing(CDRF_DODEFAULT);
    Fill(8);
    SetFocus(list_);
    // Leaves nothing waiting to be painted and an empty log, so the next paint shows only what the
    // key invalidated.
    Paint();
    SendMessageW(list_, WM_KEYDOWN, VK_DOWN, 0);
    UpdateWindow(list_);
    EXPECT_EQ(Painted(),
              (Lines{
                  "prepaint",
                  "draw 0 type 102 id 5 action 1 state 0 rect 0,0,174,36 font list color 000000",
                  "draw 1 type 102 id 5 action 1 state 17 rect 0,36,174,72 font list color 000000",
              }));
    for (int i = 0; i < 4; ++i) {
        // The selection goes from row 1 to row 5, and nothing is painted between the presses. Rows
        // 0 to 4 were shown, so the last press scrolls by one and invalidates the whole view. One
        // paint then gives the prepaint and five rows, six lines.
        SendMessageW(list_, WM_KEYDOWN, VK_DOWN, 0); // row 5 is below the five shown
    }
    UpdateWindow(list_);
    EXPECT_EQ(Painted().size(), 6u) << "the prepaint and all five rows shown";
}

TEST_F(ControlsListView, AViewThatDrawsItselfShowsEachColumnAndTheSelection) {
    HWND list =
        Create(WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SINGLESEL);
    // A mask of 0 in wParam means that lParam sets the whole extended style, which is why the read
    // back equals exactly these two flags.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRADIENT);
    EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0),
              LVS_EX_FULLROWSELECT | LVS_EX_GRADIENT);
    InsertColumn(0, 30, u"Loc");
    // Inserted in front of Loc, so Name is column 0 and Loc starts at x = 140. With texts drawn 2
    // pixels inside their column, the expected positions are 2 and 142.
    InsertColumn(0, 140, u"Name");
    Insert(u"Amy");
    SetText(0, 1, u"P");
    Insert(u"Bob", 1);
    SetText(1, 1, u"S");
    SetState(1, LVIS_SELECTED | LVIS_FOCUSED);
    UpdateWindow(list);

    std::vector<std::string> seen;
    for (const handset::gdi::DrawnText& text : handset::gdi::DrawnTexts(list)) {
        char line[64];
        std::snprintf(line, sizeof line, "%s x%d %06X",
                      std::string(text.text.begin(), text.text.end()).c_str(),
                      static_cast<int>(text.rect.left), static_cast<unsigned>(text.color));
        seen.push_back(line);
    }
    char selected[16];
    std::snprintf(selected, sizeof selected, "%06X",
                  static_cast<unsigned>(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    char plain[16];
    std::snprintf(plain, sizeof plain, "%06X",
                  static_cast<unsigned>(GetSysColor(COLOR_WINDOWTEXT)));
    // The texts come row by row and, within a row, by column. Both texts of the selected row have
    // the highlight colour, since the selection covers the full row and LVS_SHOWSELALWAYS keeps it
    // visible without the focus.
    EXPECT_EQ(seen, (Lines{std::string("Amy x2 ") + plain, std::string("P x142 ") + plain,
                           std::string("Bob x2 ") + selected, std::string("S x142 ") + selected}));
}

// The texts of the rows that were not painted again stay in what the view shows.
TEST_F(ControlsListView, RowsNotPaintedAgainKeepTheirTexts) {
    HWND list =
        Create(WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS | LVS_SINGLESEL);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRADIENT);
    InsertColumn(0, 170, u"Name");
    Insert(u"Amy", 0);
    Insert(u"Bob", 1);
    Insert(u"Cid", 2);
    SetState(1, LVIS_SELECTED | LVIS_FOCUSED);
    UpdateWindow(list);
    // Only rows 1 and 2 change, so the second paint has no reason to draw "Amy" again; its text
    // has to survive from the first. The old entries of "Bob" and "Cid" must be replaced, as
    // exactly three texts are expected.
    SetState(2, LVIS_SELECTED | LVIS_FOCUSED);
    UpdateWindow(list);

    char selected[16];
    std::snprintf(selected, sizeof selected, "%06X",
                  static_cast<unsigned>(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    char plain[16];
    std::snprintf(plain, sizeof plain, "%06X",
                  static_cast<unsigned>(GetSysColor(COLOR_WINDOWTEXT)));
    std::vector<std::string> seen;
    for (const handset::gdi::DrawnText& text : handset::gdi::DrawnTexts(list)) {
        char line[64];
        std::snprintf(line, sizeof line, "%s %06X",
                      std::string(text.text.begin(), text.text.end()).c_str(),
                      static_cast<unsigned>(text.color));
        seen.push_back(line);
    }
    // The texts painted again may stand in a different order from the rows, so the lines are
    // sorted and the check is on content only.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (Lines{std::string("Amy ") + plain, std::string("Bob ") + plain,
                           std::string("Cid ") + selected}));
}

} // namespace
