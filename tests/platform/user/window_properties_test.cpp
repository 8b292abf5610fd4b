// Texts, window longs, the window tree, coordinates and moving.
#include <gtest/gtest.h>
#include <windows.h>

#include "message_log.h"

using vt_test::MessageLog;

namespace {

using Lines = std::vector<std::string>;

// Checks what can be read from and changed in living windows: texts, window longs, the tree,
// coordinates, moves and visibility. The fixture builds a chain of three, with first inside main
// and second inside first; second is created without WS_VISIBLE, which the visibility test relies
// on. Different offsets at each level let the coordinate tests tell whose origin was added. Tests
// that look at messages narrow the log with Only before they act.
class UserWindowProperties : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSW cls{};
        cls.lpfnWndProc = vt_test::LoggingWindowProc;
        // The extra bytes hold two LONGs, at offsets 0 and 4, or one 64-bit value at offset 0.
        cls.cbWndExtra = 8;
        cls.lpszClassName = u"Logged";
        ASSERT_TRUE(RegisterClassW(&cls));
        MessageLog::NameNext("main");
        main = CreateWindowExW(0, u"Logged", u"Main", WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT,
                               0, nullptr, nullptr, nullptr, nullptr);
        MessageLog::NameNext("first");
        first = CreateWindowExW(0, u"Logged", u"", WS_CHILD | WS_VISIBLE, 10, 5, 50, 20, main,
                                reinterpret_cast<HMENU>(100), nullptr, nullptr);
        MessageLog::NameNext("second");
        second = CreateWindowExW(0, u"Logged", u"", WS_CHILD, 3, 4, 20, 10, first,
                                 reinterpret_cast<HMENU>(200), nullptr, nullptr);
        MessageLog::Clear();
    }
    HWND main = nullptr;
    HWND first = nullptr;
    HWND second = nullptr;
};

TEST_F(UserWindowProperties, TextGoesThroughTheMessagesAndIsCutToTheBuffer) {
    MessageLog::Only({WM_SETTEXT});
    ASSERT_TRUE(SetWindowTextW(main, u"SMS: Inbox"));
    EXPECT_EQ(MessageLog::Take(), (Lines{"main: WM_SETTEXT"}));
    EXPECT_EQ(GetWindowTextLengthW(main), 10);
    // The size includes the terminator: 4 gives the three characters "SMS", and 1 leaves room for
    // the terminator alone.
    struct Case {
        int size;
        int copied;
        std::u16string text;
    } cases[] = {{64, 10, u"SMS: Inbox"}, {11, 10, u"SMS: Inbox"}, {4, 3, u"SMS"}, {1, 0, u""}};
    for (const Case& c : cases) {
        WCHAR buffer[64];
        // Without the filler a missing terminator could go unnoticed.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(GetWindowTextW(main, buffer, c.size), c.copied) << c.size;
        EXPECT_EQ(std::u16string(buffer), c.text) << c.size;
    }
    // A null text empties the title and counts as success.
    EXPECT_TRUE(SetWindowTextW(main, nullptr));
    EXPECT_EQ(GetWindowTextLengthW(main), 0);
}

TEST_F(UserWindowProperties, WindowLongsKeepTheirValuesAndAnswerThePreviousOne) {
    EXPECT_EQ(GetWindowLongW(first, GWL_ID), 100);
    EXPECT_EQ(GetWindowLongW(first, GWL_STYLE), static_cast<LONG>(WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(SetWindowLongW(first, GWL_USERDATA, 77), 0);
    EXPECT_EQ(GetWindowLongW(first, GWL_USERDATA), 77);
    int value = 5;
    // A pointer needs the Ptr variant, since a LONG has only 32 bits.
    SetWindowLongPtrW(first, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&value));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtrW(first, GWL_USERDATA)), &value);
    // As 32 bits, -3 is 0xFFFFFFFD. Offset 4 is the upper half of the 64-bit value at offset 0, so
    // that value now reads 0xFFFFFFFD00000000.
    EXPECT_EQ(SetWindowLongW(first, 4, -3), 0);
    EXPECT_EQ(GetWindowLongW(first, 4), -3);
    // The eight bytes before: 0 at offset 0, -3 at offset 4.
    EXPECT_EQ(SetWindowLongPtrW(first, 0, 0x123456789),
              static_cast<LONG_PTR>(0xFFFFFFFD00000000ULL));
    // The number needs more than 32 bits, so this fails if either half is lost.
    EXPECT_EQ(GetWindowLongPtrW(first, 0), 0x123456789);
    // 0 is also a legal value of a window long, so only the last error tells a failure apart.
    SetLastError(0);
    // A LONG at offset 6 would end at byte 10.
    EXPECT_EQ(GetWindowLongW(first, 6), 0); // past the 8 extra bytes
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetWindowLongW(reinterpret_cast<HWND>(0x4444), GWL_STYLE), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserWindowProperties, ReplacingTheStyleTellsTheWindowBeforeAndAfter) {
    MessageLog::Only({WM_STYLECHANGING, WM_STYLECHANGED});
    // The call replaces the whole style, so the bits to be kept are passed again together with
    // WS_DISABLED.
    EXPECT_EQ(SetWindowLongW(first, GWL_STYLE, WS_CHILD | WS_VISIBLE | WS_DISABLED),
              static_cast<LONG>(WS_CHILD | WS_VISIBLE));
    // The log prints these two as numbers: 0x7c is WM_STYLECHANGING and 0x7d is WM_STYLECHANGED.
    EXPECT_EQ(MessageLog::Take(), (Lines{"first: message 0x7c", "first: message 0x7d"}));
    EXPECT_FALSE(IsWindowEnabled(first));
    EXPECT_TRUE(IsWindowVisible(first));
}

TEST_F(UserWindowProperties, TheTreeIsWalkedByParentsChildrenAndIds) {
    MessageLog::NameNext("third");
    HWND third = CreateWindowExW(0, u"Logged", u"", WS_CHILD, 0, 0, 5, 5, main,
                                 reinterpret_cast<HMENU>(300), nullptr, nullptr);
    EXPECT_EQ(GetParent(second), first);
    EXPECT_EQ(GetParent(main), nullptr);
    EXPECT_EQ(GetWindow(main, GW_CHILD), first); // the first created comes first
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), third);
    EXPECT_EQ(GetWindow(third, GW_HWNDPREV), first);
    EXPECT_EQ(GetWindow(third, GW_HWNDNEXT), nullptr);
    // IsChild accepts descendants at any depth, unlike GetDlgItem below.
    EXPECT_TRUE(IsChild(main, second));
    EXPECT_FALSE(IsChild(first, third));
    EXPECT_EQ(GetDlgItem(main, 300), third);
    EXPECT_EQ(GetDlgItem(main, 200), nullptr); // only direct children
    EXPECT_EQ(GetDlgCtrlID(second), 200);
    EXPECT_EQ(GetDlgCtrlID(main), 0);
    EXPECT_TRUE(SetDlgItemTextW(main, 300, u"abc"));
    WCHAR text[8];
    EXPECT_EQ(GetDlgItemTextW(main, 300, text, 8), 3u);
    EXPECT_EQ(SendDlgItemMessageW(main, 300, WM_GETTEXTLENGTH, 0, 0), 3);
}

TEST_F(UserWindowProperties, CoordinatesAreRelativeToTheParentsClientArea) {
    RECT rect;
    GetWindowRect(second, &rect);
    // The offsets add up from the screen inwards: 0 + 10 + 3 is 13 and 20 + 5 + 4 is 29. The size
    // of 20 by 10 gives the other corner.
    EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<LONG>{13, 29, 33, 39}));
    GetClientRect(second, &rect);
    EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<LONG>{0, 0, 20, 10}));
    POINT point{1, 1};
    ClientToScreen(second, &point);
    EXPECT_EQ(point.x, 14);
    EXPECT_EQ(point.y, 30);
    // The point is now 14,30 on the screen and first starts at 10,25, which leaves 4,5.
    ScreenToClient(first, &point);
    EXPECT_EQ(point.x, 4);
    EXPECT_EQ(point.y, 5);
    POINT points[1] = {{0, 0}};
    // Between two windows the 20 pixels above main cancel out: 10 + 3 is 13 and 5 + 4 is 9.
    MapWindowPoints(second, main, points, 1);
    EXPECT_EQ(points[0].x, 13);
    EXPECT_EQ(points[0].y, 9);
}

TEST_F(UserWindowProperties, MovingSendsMoveAndSizeOnlyForWhatChanged) {
    MessageLog::Only({WM_MOVE, WM_SIZE});
    // The first call changes only the position, the second only the size and the third nothing, so
    // three calls leave two lines.
    MoveWindow(first, 20, 5, 50, 20, TRUE);
    MoveWindow(first, 20, 5, 60, 30, TRUE);
    MoveWindow(first, 20, 5, 60, 30, TRUE);
    EXPECT_EQ(MessageLog::Take(), (Lines{"first: WM_MOVE 20,5", "first: WM_SIZE 60x30"}));
    // The flags make the call ignore the zero size and the null window.
    SetWindowPos(first, nullptr, 1, 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(MessageLog::Take(), (Lines{"first: WM_MOVE 1,2"}));
    RECT rect;
    GetWindowRect(first, &rect);
    EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<LONG>{1, 22, 61, 52}));
}

TEST_F(UserWindowProperties, VisibilityFollowsTheAncestors) {
    EXPECT_FALSE(IsWindowVisible(second));
    // ShowWindow answers whether the window was visible before, not whether the call worked.
    EXPECT_FALSE(ShowWindow(second, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(second));
    ShowWindow(main, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(second));
    // Hiding main does not touch the style of its descendants; IsWindowVisible takes the ancestors
    // into account.
    EXPECT_TRUE(GetWindowLongW(second, GWL_STYLE) & WS_VISIBLE);
}

} // namespace
