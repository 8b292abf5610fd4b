// Menus loaded from menu resources: their items, and checking and greying by command.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "test_resources.h"

namespace {

using vt_test::MenuTemplate;

// Loads menus from registered templates and checks their items, their states and what the calls
// answer. The fixture loads the shared menu bar, and its tests work mostly on popup_, the popup
// behind the bar's only item. State changes go by command, which also reaches nested popups, or by
// position within one menu. The last test needs no fixture: it builds its own templates, damages
// some of them and checks which ones load.
class ShellMenu : public ::testing::Test {
  protected:
    void SetUp() override {
        vt_test::RegisterShellTestResources(nullptr);
        menu_ = LoadMenuW(nullptr, MAKEINTRESOURCEW(vt_test::kMenuBar));
        ASSERT_NE(menu_, nullptr);
        popup_ = GetSubMenu(menu_, 0);
        ASSERT_NE(popup_, nullptr);
    }
    // DestroyMenu also destroys submenus, so popup_ must not be destroyed separately.
    void TearDown() override { DestroyMenu(menu_); }

    // item is a position or a command, depending on flags. The text is built from the returned
    // length; the buffer holds at most 31 characters and the closing NUL.
    std::u16string Text(HMENU menu, UINT item, UINT flags) {
        WCHAR buffer[32] = {};
        int length = GetMenuStringW(menu, item, buffer, 32, flags);
        return std::u16string(buffer, static_cast<size_t>(length));
    }

    HMENU menu_ = nullptr;
    HMENU popup_ = nullptr;
};

TEST_F(ShellMenu, ItemsComeInTheOrderOfTheResource) {
    EXPECT_EQ(GetMenuItemCount(menu_), 1);
    EXPECT_EQ(Text(menu_, 0, MF_BYPOSITION), u"Menu");
    ASSERT_EQ(GetMenuItemCount(popup_), 5);
    struct Case {
        std::u16string text;
        UINT id;
        UINT state;
    };
    // The separator counts as an item, with no text and the id 0. Folders opens a popup and has no
    // command of its own, so its id reads as -1.
    const Case cases[] = {
        {u"Reply", vt_test::kReply, MF_ENABLED},
        {u"Forward", vt_test::kForward, MF_GRAYED},
        {u"", 0, MF_SEPARATOR},
        {u"Folders", static_cast<UINT>(-1), MF_POPUP},
        {u"Exit", vt_test::kExit, MF_ENABLED},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Text(popup_, static_cast<UINT>(i), MF_BYPOSITION), cases[i].text) << i;
        EXPECT_EQ(GetMenuItemID(popup_, i), cases[i].id) << i;
        EXPECT_EQ(GetMenuState(popup_, static_cast<UINT>(i), MF_BYPOSITION), cases[i].state) << i;
    }
    HMENU folders = GetSubMenu(popup_, 3);
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(GetMenuItemCount(folders), 2);
    // Position 0 is a plain command and 9 is past the end; neither has a submenu.
    EXPECT_EQ(GetSubMenu(popup_, 0), nullptr);
    EXPECT_EQ(GetSubMenu(popup_, 9), nullptr);
}

TEST_F(ShellMenu, ChecksAndGreysByCommandAnswerThePreviousState) {
    struct Case {
        bool check; // else enable/grey
        UINT command;
        UINT flags;
        DWORD previous;
    };
    // The rows run in order on one menu, and each previous state builds on the rows before: the
    // first checks kDrafts, so the second finds it checked. No item has command 4242, hence -1.
    const Case cases[] = {
        {true, vt_test::kDrafts, MF_CHECKED, MF_UNCHECKED}, // inside the nested popup
        {true, vt_test::kDrafts, MF_CHECKED, MF_CHECKED},
        {true, vt_test::kInbox, MF_UNCHECKED, MF_CHECKED},
        {false, vt_test::kForward, MF_ENABLED, MF_GRAYED},
        {false, vt_test::kReply, MF_GRAYED, MF_ENABLED},
        {false, vt_test::kReply, MF_GRAYED, MF_GRAYED},
        {true, 4242, MF_CHECKED, static_cast<DWORD>(-1)},
        {false, 4242, MF_GRAYED, static_cast<DWORD>(-1)},
    };
    for (const Case& c : cases) {
        // EnableMenuItem returns a signed BOOL; the cast lets its -1 compare equal to the DWORD
        // one of CheckMenuItem.
        DWORD previous = c.check ? CheckMenuItem(popup_, c.command, c.flags)
                                 : static_cast<DWORD>(EnableMenuItem(popup_, c.command, c.flags));
        EXPECT_EQ(previous, c.previous) << c.command;
    }
    EXPECT_EQ(GetMenuState(popup_, vt_test::kDrafts, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(GetMenuState(popup_, vt_test::kInbox, MF_BYCOMMAND), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(popup_, vt_test::kForward, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_EQ(GetMenuState(popup_, vt_test::kReply, MF_BYCOMMAND), MF_GRAYED);
    // By position, in this menu only.
    EXPECT_EQ(CheckMenuItem(popup_, 4, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
    // Position 4 is Exit, the fifth item, so reading it by command confirms which item was
    // checked.
    EXPECT_EQ(GetMenuState(popup_, vt_test::kExit, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(nullptr, vt_test::kExit, MF_CHECKED), static_cast<DWORD>(-1));
}

TEST(ShellMenuResources, MalformedOrMissingMenusAreNotLoaded) {
    // MF_END marks the last item of a menu; unended has the same two items without it.
    std::vector<WORD> good = MenuTemplate().Item(1, u"One").Item(2, u"Two", MF_END).Words();
    std::vector<WORD> unended = MenuTemplate().Item(1, u"One").Item(2, u"Two").Words();
    // Drops the last two words, so the data ends too early although the last item carries MF_END.
    std::vector<WORD> cut(good.begin(), good.end() - 2);
    std::vector<WORD> versioned = good;
    // The first word of a menu template is its version. The change is made on a copy, so good
    // stays valid.
    versioned[0] = 1;
    std::vector<WORD> emptyPopup = MenuTemplate().Popup(u"Nothing", MF_END).Words();
    struct Case {
        const char* name;
        const std::vector<WORD>* words;
        bool loads;
    };
    const Case cases[] = {{"good", &good, true},
                          {"no MF_END", &unended, false},
                          {"cut short", &cut, false},
                          {"version 1", &versioned, false},
                          {"popup without items", &emptyPopup, false}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case has its own id, 500 to 504, so none can load the menu of an earlier one. The
        // size is given in bytes, not in words.
        RESOURCE_ENTRY entry{RT_MENU, MAKEINTRESOURCEW(500 + i), cases[i].words->data(),
                             static_cast<DWORD>(cases[i].words->size() * sizeof(WORD))};
        ASSERT_TRUE(RegisterResources(nullptr, &entry, 1));
        HMENU menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(500 + i));
        EXPECT_EQ(menu != nullptr, cases[i].loads) << cases[i].name;
        if (menu != nullptr) {
            EXPECT_EQ(GetMenuItemCount(menu), 2);
            EXPECT_TRUE(DestroyMenu(menu));
            // The handle is no longer valid after the first call, so destroying it again must
            // fail.
            EXPECT_FALSE(DestroyMenu(menu));
        }
    }
    EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(777)), nullptr);
}

} // namespace
