// The list box, alone and as the spin box it makes with an up-down control.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parent_window.h"

namespace {

using Lines = std::vector<std::string>;

// A list box is tried first by itself and then as the buddy of an up-down control, which turns it
// into a spin box. Messages and keys go to the list box, and the checks read its selection and the
// lines its parent logged. Take empties that log, so each check covers only what happened since
// the one before. ControlsSpinBox builds on the list box fixture: MakeSpinBox fills the box,
// attaches the up-down control and selects the first string.
const std::string kSelChange = "COMMAND 5 " + std::to_string(LBN_SELCHANGE);

class ControlsListBox : public ::testing::Test {
  protected:
    // No id is passed, so the box gets CreateChild's default, and kSelChange counts on that being
    // 5.
    HWND Create(DWORD style, RECT rect = {0, 0, 176, 100}) {
        box_ = parent_.CreateChild(WC_LISTBOXW, WS_VISIBLE | style, rect);
        return box_;
    }

    LRESULT Add(const char16_t* text) {
        return SendMessageW(box_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }

    // The length leaves out the terminating null, so the buffer is one longer and the null is
    // checked and then removed. An index without a string gives "(none)", so a comparison fails
    // with a readable text.
    std::u16string Text(int index) {
        auto length = SendMessageW(box_, LB_GETTEXTLEN, index, 0);
        if (length < 0) {
            return u"(none)";
        }
        std::u16string text(static_cast<size_t>(length) + 1, u'#');
        EXPECT_EQ(SendMessageW(box_, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data())),
                  length);
        EXPECT_EQ(text.back(), u'\0');
        text.pop_back();
        return text;
    }

    int Selection() { return static_cast<int>(SendMessageW(box_, LB_GETCURSEL, 0, 0)); }

    vt_test::ParentWindow parent_;
    HWND box_ = nullptr;
};

TEST_F(ControlsListBox, SortedStringsAnswerTheirPositionAndKeepTheirData) {
    Create(LBS_SORT | LBS_NOTIFY);
    struct Case {
        const char16_t* text;
        LRESULT position;
    };
    // Sorting ignores case, and an equal string goes behind those already there: "Family" lands at
    // 1, after "family". "Club" then pushes all three down, and "zoo" goes to the end at 4.
    const Case cases[] = {{u"Work", 0}, {u"family", 0}, {u"Family", 1}, {u"Club", 0}, {u"zoo", 4}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        LRESULT at = Add(cases[i].text);
        EXPECT_EQ(at, cases[i].position) << i;
        EXPECT_EQ(SendMessageW(box_, LB_SETITEMDATA, at, static_cast<LPARAM>(100 + i)), LB_OKAY);
    }
    EXPECT_EQ(SendMessageW(box_, LB_GETCOUNT, 0, 0), 5);
    const std::u16string order[] = {u"Club", u"family", u"Family", u"Work", u"zoo"};
    // The data moves with its string: "Work" was added first and got 100, and it is found at
    // position 3 once the others are in.
    const LRESULT data[] = {103, 101, 102, 100, 104};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Text(i), order[i]);
        EXPECT_EQ(SendMessageW(box_, LB_GETITEMDATA, i, 0), data[i]);
    }
}

TEST_F(ControlsListBox, UnsortedStringsGoToTheEnd) {
    Create(0);
    EXPECT_EQ(Add(u"b"), 0);
    EXPECT_EQ(Add(u"a"), 1);
    EXPECT_EQ(Text(1), u"a");
}

TEST_F(ControlsListBox, IndexesOutsideTheStringsAnswerAnError) {
    Create(LBS_SORT);
    Add(u"one");
    EXPECT_EQ(SendMessageW(box_, LB_GETTEXTLEN, 1, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(box_, LB_GETITEMDATA, -1, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(box_, LB_SETITEMDATA, 1, 7), LB_ERR);
    // The 'x' shows that a failed LB_GETTEXT leaves the buffer untouched.
    WCHAR buffer[8] = {u'x'};
    EXPECT_EQ(SendMessageW(box_, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
    EXPECT_EQ(buffer[0], u'x');

    EXPECT_EQ(SendMessageW(box_, LB_SETCURSEL, 0, 0), 0);
    EXPECT_EQ(Selection(), 0);
    // A bad index does more than fail: it also drops the selection made just before.
    EXPECT_EQ(SendMessageW(box_, LB_SETCURSEL, 1, 0), LB_ERR);
    EXPECT_EQ(Selection(), LB_ERR);
    SendMessageW(box_, LB_SETCURSEL, 0, 0);
    // Passing -1 is the way to clear the selection, yet it answers LB_ERR too, so the result alone
    // does not tell success from failure.
    EXPECT_EQ(SendMessageW(box_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(Selection(), LB_ERR);

    SendMessageW(box_, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(SendMessageW(box_, LB_RESETCONTENT, 0, 0), LB_OKAY);
    EXPECT_EQ(SendMessageW(box_, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Selection(), LB_ERR);
}

TEST_F(ControlsListBox, OnlyTheUsersSelectionChangesAreReported) {
    Create(LBS_NOTIFY);
    Add(u"a");
    Add(u"b");
    // A selection set by message is the program's own and is not reported; only the keys below
    // are.
    SendMessageW(box_, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(parent_.Take(), Lines{});
    EXPECT_EQ(SendMessageW(box_, WM_GETDLGCODE, VK_DOWN, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
    vt_test::PressKey(box_, VK_DOWN);
    EXPECT_EQ(Selection(), 1);
    EXPECT_EQ(parent_.Take(), Lines{kSelChange});
    vt_test::PressKey(box_, VK_DOWN); // already the last
    EXPECT_EQ(Selection(), 1);
    EXPECT_EQ(parent_.Take(), Lines{});
    vt_test::PressKey(box_, VK_UP);
    EXPECT_EQ(Selection(), 0);
    EXPECT_EQ(parent_.Take(), Lines{kSelChange});
}

TEST_F(ControlsListBox, WithoutNotifyTheParentHearsNothing) {
    Create(0);
    Add(u"a");
    Add(u"b");
    vt_test::PressKey(box_, VK_DOWN);
    // Nothing was selected at first, so Down goes to the first string and not to the second.
    EXPECT_EQ(Selection(), 0);
    EXPECT_EQ(parent_.Take(), Lines{});
}

class ControlsSpinBox : public ControlsListBox {
  protected:
    void MakeSpinBox(DWORD upDownStyle, int strings) {
        Create(WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_SORT | LBS_NOTIFY, {0, 0, 176, 20});
        for (int i = 0; i < strings; ++i) {
            std::u16string name = u"List ";
            // The names run "List A", "List B" and so on, so LBS_SORT keeps them in the order they
            // were added.
            name.push_back(static_cast<char16_t>(u'A' + i));
            Add(name.c_str());
        }
        upDown_ = parent_.CreateChild(UPDOWN_CLASSW, WS_VISIBLE | upDownStyle, {0, 0, 0, 0}, 6);
        // UDM_SETBUDDY answers the previous buddy, and a new control has none.
        EXPECT_EQ(SendMessageW(upDown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(box_), 0), 0);
        EXPECT_EQ(SendMessageW(upDown_, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(box_));
        // With no strings this fails and the selection stays LB_ERR, which is the state the empty
        // cases rely on.
        SendMessageW(box_, LB_SETCURSEL, 0, 0);
        parent_.Take();
    }

    HWND upDown_ = nullptr;
};

TEST_F(ControlsSpinBox, LeftAndRightStepThroughTheStringsAndGoRoundWithWrap) {
    MakeSpinBox(
        UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_HORZ | UDS_EXPANDABLE, 3);
    struct Case {
        UINT key;
        int selection;
    };
    // With three strings, Right from 2 wraps to 0 and Left from 0 wraps to 2. A wrap is reported
    // like any other step.
    const Case cases[] = {{VK_RIGHT, 1}, {VK_RIGHT, 2}, {VK_RIGHT, 0}, {VK_LEFT, 2}, {VK_LEFT, 1}};
    for (const Case& c : cases) {
        vt_test::PressKey(box_, c.key);
        EXPECT_EQ(Selection(), c.selection);
        EXPECT_EQ(parent_.Take(), Lines{kSelChange});
    }
}

TEST_F(ControlsSpinBox, WithoutWrapTheEndsStayPut) {
    MakeSpinBox(UDS_HORZ | UDS_ARROWKEYS, 2);
    vt_test::PressKey(box_, VK_LEFT);
    EXPECT_EQ(Selection(), 0);
    EXPECT_EQ(parent_.Take(), Lines{});
    vt_test::PressKey(box_, VK_RIGHT);
    vt_test::PressKey(box_, VK_RIGHT);
    EXPECT_EQ(Selection(), 1);
    // Only the first of the two presses to the right moved the selection, so there is one report.
    EXPECT_EQ(parent_.Take(), Lines{kSelChange});
}

TEST_F(ControlsSpinBox, UpAndDownAreLeftToTheDialogManager) {
    MakeSpinBox(UDS_WRAP | UDS_HORZ, 3);
    // The same list box by itself asks for the arrows. As part of a horizontal spin box it gives
    // up Up and Down, so the dialog can move between fields with them.
    EXPECT_EQ(SendMessageW(box_, WM_GETDLGCODE, VK_DOWN, 0) & DLGC_WANTARROWS, 0);
    vt_test::PressKey(box_, VK_DOWN);
    vt_test::PressKey(box_, VK_UP);
    EXPECT_EQ(Selection(), 0);
    EXPECT_EQ(parent_.Take(), Lines{});
}

TEST_F(ControlsSpinBox, AnEmptySpinBoxStaysEmpty) {
    MakeSpinBox(UDS_WRAP | UDS_HORZ, 0);
    vt_test::PressKey(box_, VK_RIGHT);
    EXPECT_EQ(Selection(), LB_ERR);
    EXPECT_EQ(parent_.Take(), Lines{});
}

// The expanded list is the only top-level list box.
HWND ExpandedList() {
    // FindWindowW looks only at top-level windows, so the spin box's own list box, a child, is not
    // found.
    return FindWindowW(WC_LISTBOXW, nullptr);
}

TEST_F(ControlsSpinBox, TheActionKeyExpandsAnExpandableSpinBoxToChooseFrom) {
    MakeSpinBox(UDS_WRAP | UDS_HORZ | UDS_ARROWKEYS | UDS_EXPANDABLE, 3);
    SetFocus(box_);
    EXPECT_EQ(SendMessageW(box_, WM_GETDLGCODE, VK_RETURN, 0), DLGC_WANTALLKEYS);
    EXPECT_EQ(SendMessageW(box_, WM_GETDLGCODE, VK_DOWN, 0) & DLGC_WANTALLKEYS, 0);
    vt_test::PressKey(box_, VK_RETURN);
    HWND expanded = ExpandedList();
    ASSERT_NE(expanded, nullptr);
    RECT rect;
    GetWindowRect(expanded, &rect);
    EXPECT_EQ(rect.left, 0);
    // The list opens at the bottom edge of the spin box, which is 20 pixels high, and has the same
    // width.
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 176);
    EXPECT_EQ(rect.bottom, 200);
    EXPECT_TRUE(IsWindowVisible(expanded));
    // The focus does not move to the list, so the keys still go to the spin box, which moves the
    // highlight in the list for them.
    EXPECT_EQ(GetFocus(), box_);
    // Expanded, the spin box keeps every key, Back included.
    EXPECT_EQ(SendMessageW(box_, WM_GETDLGCODE, VK_ESCAPE, 0), DLGC_WANTALLKEYS);
    struct Step {
        UINT key;
        int highlighted;
    };
    // The expanded list stops at its last string although the spin box has UDS_WRAP, and Right
    // does nothing in it.
    const Step steps[] = {{VK_DOWN, 1}, {VK_DOWN, 2}, {VK_DOWN, 2}, {VK_RIGHT, 2}, {VK_UP, 1}};
    for (const Step& step : steps) {
        vt_test::PressKey(box_, step.key);
        EXPECT_EQ(SendMessageW(expanded, LB_GETCURSEL, 0, 0), step.highlighted) << step.key;
    }
    // Moving the highlight leaves the spin box as it was. Only the action key below takes over
    // string 1, with a single report for the whole choice.
    EXPECT_EQ(Selection(), 0);
    EXPECT_EQ(parent_.Take(), Lines{});
    vt_test::PressKey(box_, VK_RETURN);
    EXPECT_EQ(ExpandedList(), nullptr);
    EXPECT_EQ(Selection(), 1);
    EXPECT_EQ(parent_.Take(), Lines{kSelChange});
}

TEST_F(ControlsSpinBox, BackOrLosingTheFocusClosesTheExpandedListWithoutAChoice) {
    MakeSpinBox(UDS_HORZ | UDS_EXPANDABLE, 2);
    SetFocus(box_);
    vt_test::PressKey(box_, VK_RETURN);
    vt_test::PressKey(box_, VK_DOWN);
    vt_test::PressKey(box_, VK_ESCAPE);
    EXPECT_EQ(ExpandedList(), nullptr);
    vt_test::PressKey(box_, VK_RETURN);
    // The highlight is moved both times before closing, so a choice wrongly taken over would show
    // as selection 1.
    vt_test::PressKey(box_, VK_DOWN);
    SetFocus(parent_.Handle());
    EXPECT_EQ(ExpandedList(), nullptr);
    EXPECT_EQ(Selection(), 0);
    EXPECT_EQ(parent_.Take(), Lines{});
}

TEST_F(ControlsSpinBox, TheActionKeyIsTheDialogsWhenThereIsNothingToExpand) {
    struct Case {
        const char* name;
        DWORD upDownStyle;
        int strings;
    };
    const Case cases[] = {{"not expandable", UDS_WRAP | UDS_HORZ, 2},
                          {"empty", UDS_HORZ | UDS_EXPANDABLE, 0}};
    for (const Case& c : cases) {
        MakeSpinBox(c.upDownStyle, c.strings);
        EXPECT_EQ(SendMessageW(box_, WM_GETDLGCODE, VK_RETURN, 0) & DLGC_WANTALLKEYS, 0) << c.name;
        vt_test::PressKey(box_, VK_RETURN);
        EXPECT_EQ(ExpandedList(), nullptr) << c.name;
        // MakeSpinBox overwrites both handles, so each pair is destroyed before the next case
        // makes its own.
        DestroyWindow(upDown_);
        DestroyWindow(box_);
    }
}

TEST_F(ControlsSpinBox, AnEditBuddyKeepsItsKeys) {
    HWND edit =
        parent_.CreateChild(WC_EDITW, WS_VISIBLE | ES_MULTILINE, {24, 2, 170, 20}, 7, u"12345");
    HWND upDown = parent_.CreateChild(UPDOWN_CLASSW, WS_VISIBLE | 0x607, {0, 0, 0, 0}, 6);
    SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageW(edit, EM_SETSEL, 5, 5);
    vt_test::PressKey(edit, VK_LEFT);
    vt_test::PressKey(edit, VK_LEFT);
    // Two presses moved the caret from 5 to 3. Had the up-down control taken the keys, as it does
    // with a list box, the caret would still be at 5.
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, 0, 0), MAKELRESULT(3, 3));
    EXPECT_EQ(vt_test::WindowText(edit), u"12345");
}

} // namespace
