// Creating soft-key bars, and what their messages answer.
#include <aygshell.h>
#include <gtest/gtest.h>

#include "handset/faults.h"
#include "handset/menu_walk.h"
#include "test_resources.h"

namespace {

// Each test gets a fresh visible owner window, since a bar is looked up by its owner. Clearing the
// faults in TearDown keeps a failure registered by one test from reaching the next.
class ShellSoftKeyBar : public ::testing::Test {
  protected:
    void SetUp() override {
        handset::shell::Install();
        // Info leaves the instance field zero, so bars are looked up under the same null module
        // the resources are registered with here.
        vt_test::RegisterShellTestResources(nullptr);
        WNDCLASSW cls{};
        cls.lpfnWndProc = DefWindowProcW;
        cls.lpszClassName = u"ShellBarOwner";
        RegisterClassW(&cls);
        owner_ = CreateWindowExW(0, u"ShellBarOwner", u"", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(owner_);
        handset::faults::Clear();
    }

    // All fields not set here stay zero. In particular hwndMB starts null, which
    // FailuresCreateNoBar relies on when it checks that a failed call left no handle behind.
    SHMENUBARINFO Info(UINT bar, DWORD size = sizeof(SHMENUBARINFO)) {
        SHMENUBARINFO info{};
        info.cbSize = size;
        info.hwndParent = owner_;
        info.nToolBarId = bar;
        return info;
    }

    HWND owner_ = nullptr;
};

TEST_F(ShellSoftKeyBar, ABarIsMadeFromItsResourcesAndFoundByItsOwner) {
    SHMENUBARINFO info = Info(vt_test::kMenuBar);
    ASSERT_TRUE(SHCreateMenuBar(&info));
    ASSERT_NE(info.hwndMB, nullptr);
    EXPECT_EQ(SHFindMenuBar(owner_), info.hwndMB);
    EXPECT_EQ(GetParent(info.hwndMB), owner_);
    // The owner was created with WS_VISIBLE, so the bar being invisible is its own state and not
    // inherited from a hidden parent.
    EXPECT_FALSE(IsWindowVisible(info.hwndMB));

    // The drop-down key's popup, by the key's command; a plain key has none.
    auto popup =
        reinterpret_cast<HMENU>(SendMessageW(info.hwndMB, SHCMBM_GETSUBMENU, 0, vt_test::kMenu));
    ASSERT_NE(popup, nullptr);
    // Reply, Forward, the separator, Folders and Exit make five. Inbox and Drafts belong to the
    // nested popup and are not counted.
    EXPECT_EQ(GetMenuItemCount(popup), 5);
    EXPECT_EQ(GetMenuItemID(popup, 0), vt_test::kReply);
    EXPECT_EQ(SendMessageW(info.hwndMB, SHCMBM_GETSUBMENU, 0, vt_test::kNew), 0);

    // The bar's own menu holds the keys.
    auto keys = reinterpret_cast<HMENU>(SendMessageW(info.hwndMB, SHCMBM_GETMENU, 0, 0));
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(GetMenuItemCount(keys), 2);
    // Both routes, by command and by position, must give the same handle, so a change made through
    // one shows through the other.
    EXPECT_EQ(GetSubMenu(keys, 1), popup);

    DestroyWindow(owner_);
    // Keeps TearDown from destroying a handle that is already gone.
    owner_ = nullptr;
    EXPECT_EQ(GetMenuItemCount(popup), -1); // the bar and its menus went with the window
}

TEST_F(ShellSoftKeyBar, TheHandsetsOwnDescriptionSizeIsAccepted) {
    // Nine fields of four bytes make 36. On a host with wider handles sizeof gives a larger
    // number, and both sizes must work.
    SHMENUBARINFO info = Info(vt_test::kPlainBar, 36);
    ASSERT_TRUE(SHCreateMenuBar(&info));
    EXPECT_EQ(SHFindMenuBar(owner_), info.hwndMB);
}

TEST_F(ShellSoftKeyBar, FailuresCreateNoBar) {
    // One row is one reason to fail; fault names the call to break, or is null when the arguments
    // alone must cause the failure.
    struct Case {
        const char* name;
        UINT bar;
        DWORD size;
        bool badParent;
        const char* fault;
    };
    // The row with the fault stays last: nothing in the loop clears it, so a row after it could
    // fail for the wrong reason.
    const Case cases[] = {
        {"no such bar resource", 777, sizeof(SHMENUBARINFO), false, nullptr},
        {"drop-down without its menu", vt_test::kBrokenBar, sizeof(SHMENUBARINFO), false, nullptr},
        {"wrong size", vt_test::kPlainBar, 20, false, nullptr},
        {"no parent window", vt_test::kPlainBar, sizeof(SHMENUBARINFO), true, nullptr},
        {"the shell fails", vt_test::kPlainBar, sizeof(SHMENUBARINFO), false, "SHCreateMenuBar"},
    };
    for (const Case& c : cases) {
        if (c.fault != nullptr) {
            handset::faults::Add({c.fault, 0, 0});
        }
        SHMENUBARINFO info = Info(c.bar, c.size);
        if (c.badParent) {
            // A handle that is not null but names no window.
            info.hwndParent = reinterpret_cast<HWND>(0x1234);
        }
        EXPECT_FALSE(SHCreateMenuBar(&info)) << c.name;
        EXPECT_EQ(info.hwndMB, nullptr) << c.name;
        // Even in the row with the bad parent the search is for the real owner, which must not
        // have picked up a bar.
        EXPECT_EQ(SHFindMenuBar(owner_), nullptr) << c.name;
    }
    EXPECT_FALSE(SHCreateMenuBar(nullptr));
}

TEST_F(ShellSoftKeyBar, GreyingAKeyThroughTheBarsMenuKeepsItFromBeingPressed) {
    SHMENUBARINFO info = Info(vt_test::kMenuBar);
    ASSERT_TRUE(SHCreateMenuBar(&info));
    auto keys = reinterpret_cast<HMENU>(SendMessageW(info.hwndMB, SHCMBM_GETMENU, 0, 0));
    // The walk succeeds before the greying, so the failure further down can come only from the
    // changed state.
    EXPECT_TRUE(handset::shell::WalkMenu(owner_, u"New").ok);
    // EnableMenuItem returns the state the item had before, which shows the key was found by its
    // command and was enabled.
    EXPECT_EQ(EnableMenuItem(keys, vt_test::kNew, MF_GRAYED), MF_ENABLED);
    handset::shell::MenuWalk walk = handset::shell::WalkMenu(owner_, u"New");
    EXPECT_FALSE(walk.ok);
    EXPECT_EQ(walk.error, "soft key \"New\" is greyed");
}

// The walk only returns keys and presses none, so all rows can share one bar. No expected list
// starts with VK_TBACK, because no menu is open here that would have to be closed first.
TEST_F(ShellSoftKeyBar, AWalkIsTheKeysAPersonPresses) {
    SHMENUBARINFO info = Info(vt_test::kMenuBar);
    ASSERT_TRUE(SHCreateMenuBar(&info));
    struct Case {
        const char16_t* path;
        std::vector<UINT> keys;
        std::string error;
    };
    // Opening the menu highlights Reply, so "Menu/Reply" needs no Down. For "Menu/Exit" the first
    // Down goes from Reply to Folders and the second to Exit. A path that ends at a popup finishes
    // with Right, which opens it.
    const Case cases[] = {
        {u"New", {VK_TSOFT1}, ""},
        {u"Menu", {VK_TSOFT2}, ""},
        {u"Menu/Reply", {VK_TSOFT2, VK_RETURN}, ""},
        // Down passes over the greyed Forward and the separator.
        {u"Menu/Exit", {VK_TSOFT2, VK_DOWN, VK_DOWN, VK_RETURN}, ""},
        {u"Menu/Folders", {VK_TSOFT2, VK_DOWN, VK_RIGHT}, ""},
        {u"Menu/Folders/Drafts", {VK_TSOFT2, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, ""},
        {u"Menu/Forward", {}, "item \"Forward\" is greyed"},
        {u"Menu/Sent", {}, "no item \"Sent\" in the menu"},
        {u"Menu/Reply/More", {}, "item \"Reply\" opens no menu"},
        {u"New/Reply", {}, "soft key \"New\" opens no menu"},
        {u"Options", {}, "no soft key \"Options\""},
    };
    for (const Case& c : cases) {
        handset::shell::MenuWalk walk = handset::shell::WalkMenu(owner_, c.path);
        EXPECT_EQ(walk.ok, c.error.empty()) << walk.error;
        // Rows with an error expect an empty list, so a failed walk must not hand back the keys it
        // had found up to that point.
        EXPECT_EQ(walk.keys, c.keys);
        EXPECT_EQ(walk.error, c.error);
    }
    EXPECT_EQ(handset::shell::WalkMenu(nullptr, u"New").error,
              "the window in front has no soft keys");
}

} // namespace
