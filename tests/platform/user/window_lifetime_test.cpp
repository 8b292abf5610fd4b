// Creating and destroying windows: the messages each window receives, in order.
#include <gtest/gtest.h>
#include <windows.h>

#include "handset/faults.h"
#include "message_log.h"

using vt_test::MessageLog;

namespace {

using Lines = std::vector<std::string>;

// Checks the order in which windows hear of their creation and destruction, and what failing calls
// leave behind. The fixture registers the class "Logged" and empties the log before each test; a
// test then creates windows, acts on them and compares the lines it takes from the log.
// RefusingProc serves the one test in which a window turns down its own creation: it records each
// message, answers -1 to WM_CREATE and passes the rest to DefWindowProcW.
LRESULT CALLBACK RefusingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MessageLog::Record(hwnd, msg, wParam, lParam);
    if (msg == WM_CREATE) {
        return -1;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class UserWindowLifetime : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vt_test::RegisterLoggingClass(u"Logged"));
        MessageLog::Clear();
    }
    HWND Create(const std::string& name, DWORD style, HWND parent = nullptr, int x = CW_USEDEFAULT,
                int width = CW_USEDEFAULT) {
        // The name has to be set first, because WM_CREATE arrives inside CreateWindowExW, before
        // the caller has a handle.
        MessageLog::NameNext(name);
        // A default width goes with height 0, a given width with height 30. The 7 in the menu
        // argument is the identifier when the window is a child.
        return CreateWindowExW(0, u"Logged", u"", style, x, 0, width,
                               width == CW_USEDEFAULT ? 0 : 30, parent, reinterpret_cast<HMENU>(7),
                               nullptr, nullptr);
    }
};

TEST_F(UserWindowLifetime, VisibleTopLevelWindowIsCreatedSizedShownActivatedAndFocused) {
    HWND main = Create("main", WS_VISIBLE);
    ASSERT_TRUE(main);
    EXPECT_EQ(MessageLog::Take(),
              (Lines{"main: WM_CREATE", "main: WM_SIZE 176x180", "main: WM_SHOWWINDOW 1",
                     "main: WM_ACTIVATE WA_ACTIVE (none)", "main: WM_SETFOCUS (none)"}));
    RECT rect;
    ASSERT_TRUE(GetWindowRect(main, &rect));
    // The default placement takes the full width below the top 20 pixels; 200 - 20 is the height
    // of 180 in the WM_SIZE line.
    EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<LONG>{0, 20, 176, 200}));
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetForegroundWindow(), main);
    EXPECT_EQ(GetFocus(), main);
}

TEST_F(UserWindowLifetime, ChildIsCreatedAndShownWithoutActivation) {
    HWND main = Create("main", WS_VISIBLE);
    // Drops the parent's own creation messages, so that the next Take shows only what the child
    // caused.
    MessageLog::Clear();
    HWND child = Create("child", WS_CHILD | WS_VISIBLE, main, 10, 50);
    ASSERT_TRUE(child);
    EXPECT_EQ(MessageLog::Take(),
              (Lines{"child: WM_CREATE", "child: WM_SIZE 50x30", "child: WM_SHOWWINDOW 1"}));
    EXPECT_EQ(GetParent(child), main);
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    RECT rect;
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.left, 10);
    // The child was created at y 0 of the parent's client area, which starts at 20 on the screen.
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(GetFocus(), main);
}

TEST_F(UserWindowLifetime, CreateAnsweringMinusOneDestroysTheWindowAndFails) {
    ASSERT_TRUE(vt_test::RegisterLoggingClass(u"Refusing", RefusingProc));
    MessageLog::NameNext("refused");
    HWND hwnd = CreateWindowExW(0, u"Refusing", u"Caption", WS_VISIBLE, CW_USEDEFAULT, 0,
                                CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(hwnd, nullptr);
    // The refusal ends the creation at once: there is no WM_SIZE or WM_SHOWWINDOW, but the window
    // still gets both messages of its destruction.
    EXPECT_EQ(MessageLog::Take(),
              (Lines{"refused: WM_CREATE", "refused: WM_DESTROY", "refused: WM_NCDESTROY"}));
    // The caller never got a handle, so a search by class has to show that no window is left.
    EXPECT_EQ(FindWindowW(u"Refusing", nullptr), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(UserWindowLifetime, DestroyGoesToOwnedWindowsFirstThenParentBeforeChildren) {
    HWND main = Create("main", WS_VISIBLE);
    HWND child = Create("child", WS_CHILD | WS_VISIBLE, main, 0, 20);
    HWND grandchild = Create("grandchild", WS_CHILD, child, 0, 10);
    ASSERT_TRUE(grandchild);
    // WS_POPUP without WS_CHILD makes main the owner instead of the parent, though GetParent
    // answers it all the same.
    HWND owned = Create("owned", WS_POPUP, main);
    ASSERT_EQ(GetParent(owned), main);
    MessageLog::Only({WM_DESTROY, WM_NCDESTROY});
    MessageLog::Clear();
    ASSERT_TRUE(DestroyWindow(main));
    // The owned window is gone completely before main hears anything. Inside the tree WM_DESTROY
    // then travels down from parent to child, and WM_NCDESTROY comes back up, so a parent outlives
    // its children.
    EXPECT_EQ(MessageLog::Take(),
              (Lines{"owned: WM_DESTROY", "owned: WM_NCDESTROY", "main: WM_DESTROY",
                     "child: WM_DESTROY", "grandchild: WM_DESTROY", "grandchild: WM_NCDESTROY",
                     "child: WM_NCDESTROY", "main: WM_NCDESTROY"}));
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(UserWindowLifetime, DestroyingTheFocusedChildGivesTheFocusToItsParent) {
    HWND main = Create("main", WS_VISIBLE);
    HWND child = Create("child", WS_CHILD | WS_VISIBLE, main, 0, 20);
    SetFocus(child);
    MessageLog::Only({WM_SETFOCUS, WM_KILLFOCUS, WM_DESTROY});
    MessageLog::Clear();
    DestroyWindow(child);
    // The focus moves before the child is destroyed, so both focus messages can still name the
    // other window.
    EXPECT_EQ(MessageLog::Take(),
              (Lines{"child: WM_KILLFOCUS main", "main: WM_SETFOCUS child", "child: WM_DESTROY"}));
    EXPECT_EQ(GetFocus(), main);
}

TEST_F(UserWindowLifetime, FailuresOfCreation) {
    // This window must survive the failing calls below, which is checked at the end.
    HWND main = Create("main", 0);
    struct Case {
        const char* what;
        const char16_t* cls;
        DWORD style;
        HWND parent;
        DWORD error;
    } cases[] = {
        {"unknown class", u"NoSuchClass", 0, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
        {"child without parent", u"Logged", WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
        {"dead owner", u"Logged", 0, reinterpret_cast<HWND>(0x1234), ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const Case& c : cases) {
        // Resetting the error makes sure that the value read afterwards comes from this call.
        SetLastError(0);
        EXPECT_EQ(CreateWindowExW(0, c.cls, u"", c.style, 0, 0, 10, 10, c.parent, nullptr, nullptr,
                                  nullptr),
                  nullptr)
            << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    EXPECT_TRUE(IsWindow(main));
}

TEST_F(UserWindowLifetime, InjectedFaultsFailRegistrationAndCreation) {
    // Faults are shared state, so each half of the test starts from an empty list.
    handset::faults::Clear();
    // The fault strikes the first call and is then used up: the same registration succeeds the
    // second time.
    handset::faults::Add({"RegisterClassW", 1, 0});
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.lpszClassName = u"Faulty";
    EXPECT_EQ(RegisterClassW(&cls), 0);
    EXPECT_NE(RegisterClassW(&cls), 0);

    handset::faults::Clear();
    handset::faults::Add({"CreateWindowExW", 1, 0});
    MessageLog::Clear();
    EXPECT_EQ(Create("faulty", WS_VISIBLE), nullptr);
    // The creation fails before any window procedure runs, so nothing is recorded.
    EXPECT_TRUE(MessageLog::Take().empty());
    EXPECT_NE(Create("second", WS_VISIBLE), nullptr);
}

TEST_F(UserWindowLifetime, ClassesAreFoundWithoutRegardToCaseAndRegisteredOnce) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.lpszClassName = u"LOGGED";
    // The name differs from the class registered in SetUp only by case and therefore counts as
    // taken.
    EXPECT_EQ(RegisterClassW(&cls), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    HWND hwnd =
        CreateWindowExW(0, u"logged", u"x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    WCHAR name[16];
    // The answer is the spelling used at registration, not the one passed at creation; 6 leaves
    // out the terminator.
    EXPECT_EQ(GetClassNameW(hwnd, name, 16), 6);
    EXPECT_EQ(std::u16string(name), u"Logged");
    EXPECT_EQ(FindWindowW(u"LOGGED", nullptr), hwnd);
    // When a title is given it has to match too, and this window's text is "x".
    EXPECT_EQ(FindWindowW(u"Logged", u"other text"), nullptr);
}

} // namespace
