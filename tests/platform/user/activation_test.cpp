// Focus and activation: WM_ACTIVATE names the window on the other side of the change, and
// the focus follows the active window.
#include <gtest/gtest.h>
#include <windows.h>

#include "message_log.h"

using vt_test::MessageLog;

namespace {

using Lines = std::vector<std::string>;

// Changes the active window and the focus through the window functions and compares the logged
// messages with an exact expected order. Setup creates a top-level window with a child and then a
// second top-level window, which each test finds active and focused. The log is filtered and
// cleared only after that, so creation leaves no lines in it. MessageLog::Take returns the lines
// logged since the last Take or Clear, so one test can check several steps in turn.
class UserActivation : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vt_test::RegisterLoggingClass(u"Logged"));
        first = Create("first", WS_VISIBLE, nullptr);
        firstChild = Create("firstChild", WS_CHILD | WS_VISIBLE | WS_TABSTOP, first);
        second = Create("second", WS_VISIBLE, nullptr);
        MessageLog::Only({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS});
        MessageLog::Clear();
    }
    HWND Create(const std::string& name, DWORD style, HWND parent) {
        // The name goes to the next window created, so nothing may be created between these two
        // calls.
        MessageLog::NameNext(name);
        // CW_USEDEFAULT works only for overlapped windows, so a child gets a real width.
        return CreateWindowExW(0, u"Logged", u"", style, 0, 0, parent ? 40 : CW_USEDEFAULT, 20,
                               parent, nullptr, nullptr, nullptr);
    }
    HWND first = nullptr;
    HWND firstChild = nullptr;
    HWND second = nullptr;
};

TEST_F(UserActivation, TheLastShownWindowIsActiveFocusedAndInFront) {
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), second);
    EXPECT_EQ(GetForegroundWindow(), second);
    // GW_HWNDFIRST gives the frontmost window among the siblings, whichever of them is asked.
    EXPECT_EQ(GetWindow(first, GW_HWNDFIRST), second);
}

TEST_F(UserActivation, SetActiveWindowDeactivatesTheOldOneAndMovesTheFocus) {
    // Returns the window that was active before. Both activation messages come before the focus
    // moves, and each names the other window.
    EXPECT_EQ(SetActiveWindow(first), second);
    EXPECT_EQ(MessageLog::Take(),
              (Lines{"second: WM_ACTIVATE WA_INACTIVE first", "first: WM_ACTIVATE WA_ACTIVE second",
                     "second: WM_KILLFOCUS first", "first: WM_SETFOCUS second"}));
    EXPECT_EQ(GetForegroundWindow(), first);
    EXPECT_EQ(GetWindow(second, GW_HWNDFIRST), first);
}

TEST_F(UserActivation, FocusOnAChildOfAnInactiveWindowActivatesItFirst) {
    // The focus goes straight from second to the child: first is activated on the way but gets no
    // WM_SETFOCUS.
    EXPECT_EQ(SetFocus(firstChild), second);
    EXPECT_EQ(MessageLog::Take(),
              (Lines{"second: WM_ACTIVATE WA_INACTIVE first", "first: WM_ACTIVATE WA_ACTIVE second",
                     "second: WM_KILLFOCUS firstChild", "firstChild: WM_SETFOCUS second"}));
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), firstChild);
}

TEST_F(UserActivation, SettingTheFocusTwiceSendsNothingAndNullRemovesIt) {
    SetFocus(second);
    EXPECT_TRUE(MessageLog::Take().empty());
    EXPECT_EQ(SetFocus(nullptr), second);
    EXPECT_EQ(MessageLog::Take(), (Lines{"second: WM_KILLFOCUS (none)"}));
    EXPECT_EQ(GetFocus(), nullptr);
    // Giving up the focus does not deactivate the window.
    EXPECT_EQ(GetActiveWindow(), second);
}

TEST_F(UserActivation, WindowsThatNeverActivateRefuseTheFocus) {
    MessageLog::NameNext("label");
    HWND label = CreateWindowExW(WS_EX_NOACTIVATE, u"Logged", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10,
                                 10, second, nullptr, nullptr, nullptr);
    // Null here means refused, and the focus stays with the label's parent.
    EXPECT_EQ(SetFocus(label), nullptr);
    EXPECT_EQ(GetFocus(), second);
}

TEST_F(UserActivation, HidingTheActiveWindowActivatesTheNextOne) {
    // No window is named as the successor, yet the messages are the same as when first is
    // activated directly.
    ShowWindow(second, SW_HIDE);
    EXPECT_EQ(MessageLog::Take(),
              (Lines{"second: WM_ACTIVATE WA_INACTIVE first", "first: WM_ACTIVATE WA_ACTIVE second",
                     "second: WM_KILLFOCUS first", "first: WM_SETFOCUS second"}));
    EXPECT_EQ(GetForegroundWindow(), first);
}

TEST_F(UserActivation, DisablingTakesTheFocusAwayAndEnablingGivesNothingBack) {
    SetFocus(firstChild);
    // WM_ENABLE is added to the filter only for this test, and the messages from moving the focus
    // to the child are dropped.
    MessageLog::Only({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_ENABLE});
    MessageLog::Clear();
    // EnableWindow returns whether the window was disabled before: false now, true when it is
    // enabled again below. The child loses the focus although only its parent is disabled.
    EXPECT_FALSE(EnableWindow(first, FALSE));
    EXPECT_EQ(MessageLog::Take(), (Lines{"firstChild: WM_KILLFOCUS (none)", "first: WM_ENABLE 0"}));
    EXPECT_FALSE(IsWindowEnabled(first));
    EXPECT_TRUE(EnableWindow(first, TRUE));
    EXPECT_EQ(MessageLog::Take(), (Lines{"first: WM_ENABLE 1"}));
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(UserActivation, ForegroundWithOwnedWindowsRaisesTheFrontmostOwnedOne) {
    MessageLog::NameNext("owned");
    HWND owned = CreateWindowExW(0, u"Logged", u"", WS_POPUP, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                                 first, nullptr, nullptr, nullptr);
    // Shows the popup without activating it, so second is still the active window when the log is
    // cleared.
    ShowWindow(owned, SW_SHOWNA);
    SetActiveWindow(second);
    MessageLog::Clear();

    // The lowest bit set in the handle value asks for the owned windows to be considered. The call
    // then activates owned instead of first, and first comes directly behind it.
    HWND withOwned = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(first) | 1);
    EXPECT_TRUE(SetForegroundWindow(withOwned));
    EXPECT_EQ(GetForegroundWindow(), owned);
    EXPECT_EQ(GetActiveWindow(), owned);
    EXPECT_EQ(GetWindow(first, GW_HWNDFIRST), owned);
    EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), first);
    EXPECT_EQ(MessageLog::Take(),
              (Lines{"second: WM_ACTIVATE WA_INACTIVE owned", "owned: WM_ACTIVATE WA_ACTIVE second",
                     "second: WM_KILLFOCUS owned", "owned: WM_SETFOCUS second"}));

    // A handle without the extra bit brings forward the window itself.
    EXPECT_TRUE(SetForegroundWindow(second));
    EXPECT_EQ(GetForegroundWindow(), second);
}

} // namespace
