// The wrap-around keys of the picker's and the list manager's lists, on a real list
// view of 20 rows of 36 pixels, five to a page.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/shell.h"
#include "handset/controls.h"

namespace {

constexpr int kRowHeight = 36;

// Passes the list's key notifications on as the list manager and the picker do.
int g_count = 0;

LRESULT CALLBACK ParentProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MEASUREITEM) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kRowHeight;
        return TRUE;
    }
    if (msg == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        WrapListNavigation(header->hwndFrom, header, g_count);
        return 0;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

class WrapListNavigationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        handset::controls::RegisterClasses();
        WNDCLASSW cls{};
        cls.lpfnWndProc = ParentProc;
        cls.lpszClassName = u"WrapTestParent";
        RegisterClassW(&cls);
        parent_ = CreateWindowExW(0, u"WrapTestParent", u"", WS_VISIBLE, 0, 20, 176, 180, nullptr,
                                  nullptr, nullptr, nullptr);
        list_ = CreateWindowExW(0, WC_LISTVIEWW, u"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                                    LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED,
                                0, 0, 176, 5 * kRowHeight, parent_, nullptr, nullptr, nullptr);
    }

    void TearDown() override { DestroyWindow(parent_); }

    void Fill(int rows, int top, int selected) {
        for (int i = 0; i < rows; ++i) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.pszText = const_cast<LPWSTR>(u"row");
            SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        g_count = rows;
        SendMessageW(list_, LVM_SCROLL, 0, top * kRowHeight);
        ASSERT_EQ(Top(), rows == 0 ? 0 : top);
        if (selected >= 0) {
            LVITEMW item{};
            item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(list_, LVM_SETITEMSTATE, selected, reinterpret_cast<LPARAM>(&item));
        }
    }

    int Selected() {
        return static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
    }
    int Focused() {
        return static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, -1, LVNI_FOCUSED));
    }
    int Top() { return static_cast<int>(SendMessageW(list_, LVM_GETTOPINDEX, 0, 0)); }

    HWND parent_ = nullptr;
    HWND list_ = nullptr;
};

struct WrapCase {
    const char* name;
    int rows, top, selected; // before; selected -1: none
    UINT code;
    WORD key;
    int selectedAfter, topAfter;
};

void PrintTo(const WrapCase& c, std::ostream* out) {
    *out << c.name;
}

class WrapListNavigationCases : public WrapListNavigationTest,
                                public ::testing::WithParamInterface<WrapCase> {};

// The routine alone, called with the notification a list sends: what it selects and
// where it leaves the view (200 pixels are six rows of 36).
TEST_P(WrapListNavigationCases, SelectsAndScrollsAsTheKeySays) {
    const WrapCase& c = GetParam();
    Fill(c.rows, c.top, c.selected);
    NMLVKEYDOWN notice{};
    notice.hdr.hwndFrom = list_;
    notice.hdr.code = c.code;
    notice.wVKey = c.key;
    WrapListNavigation(list_, &notice.hdr, c.rows);
    EXPECT_EQ(Selected(), c.selectedAfter);
    EXPECT_EQ(Focused(), c.selectedAfter);
    EXPECT_EQ(Top(), c.topAfter);
}

const UINT kKeyDown = LVN_KEYDOWN;

INSTANTIATE_TEST_SUITE_P(
    Keys, WrapListNavigationCases,
    ::testing::Values(
        WrapCase{"RightGoesAPageOnAndScrolls", 20, 6, 6, kKeyDown, VK_RIGHT, 12, 12},
        WrapCase{"LeftGoesAPageBackAndScrolls", 20, 6, 6, kKeyDown, VK_LEFT, 0, 12},
        WrapCase{"UpOnTheFirstSelectsTheLast", 20, 0, 0, kKeyDown, VK_UP, 19, 0},
        WrapCase{"DownOnTheLastSelectsTheFirst", 20, 15, 19, kKeyDown, VK_DOWN, 0, 15},
        WrapCase{"RightNearTheEndSelectsTheLast", 20, 15, 15, kKeyDown, VK_RIGHT, 19, 15},
        WrapCase{"LeftNearTheStartSelectsTheFirst", 20, 3, 4, kKeyDown, VK_LEFT, 0, 9},
        WrapCase{"UpAwayFromTheFirstDoesNothing", 20, 3, 5, kKeyDown, VK_UP, 5, 3},
        WrapCase{"DownAwayFromTheLastDoesNothing", 20, 3, 5, kKeyDown, VK_DOWN, 5, 3},
        WrapCase{"UpWithNoSelectionDoesNothing", 20, 0, -1, kKeyDown, VK_UP, -1, 0},
        WrapCase{"DownWithNoSelectionDoesNothing", 20, 0, -1, kKeyDown, VK_DOWN, -1, 0},
        WrapCase{"UpOnTheOnlyRowSelectsItAgain", 1, 0, 0, kKeyDown, VK_UP, 0, 0},
        WrapCase{"DownOnTheOnlyRowSelectsItAgain", 1, 0, 0, kKeyDown, VK_DOWN, 0, 0},
        WrapCase{"AnotherKeySelectsTheFirstAndScrolls", 20, 6, 8, kKeyDown, '5', 0, 12},
        WrapCase{"AnEmptyListIgnoresRight", 0, 0, -1, kKeyDown, VK_RIGHT, -1, 0},
        WrapCase{"AnEmptyListIgnoresAnotherKey", 0, 0, -1, kKeyDown, '5', -1, 0},
        WrapCase{"OtherNotificationsAreIgnored", 20, 6, 8, static_cast<UINT>(NM_SETFOCUS), VK_RIGHT,
                 8, 6}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// Through the list's own key handling: it moves the selection no further than the
// routine put it, and shows the row selected even where the routine scrolled past it.
TEST_F(WrapListNavigationTest, TheListKeepsTheRowChosenAndShowsIt) {
    Fill(20, 6, 6);
    SetFocus(list_);
    struct Step {
        WORD key;
        int selected, top;
    };
    // Row 0 already selected before the last two keys: selecting it again changes no
    // state, and the scroll alone must not leave it out of view.
    const Step steps[] = {{VK_RIGHT, 12, 12}, {VK_LEFT, 6, 6}, {VK_LEFT, 0, 0},
                          {VK_UP, 19, 15},    {VK_DOWN, 0, 0}, {VK_DOWN, 1, 0},
                          {'5', 0, 0},        {'5', 0, 0},     {VK_LEFT, 0, 0}};
    for (const Step& step : steps) {
        SendMessageW(list_, WM_KEYDOWN, step.key, 1);
        EXPECT_EQ(Selected(), step.selected) << step.key;
        EXPECT_EQ(Top(), step.top) << step.key;
    }
}

} // namespace
