// The frame every screen shares, on a test screen: the bars of the resources with their
// keys, texts, commands and popups; "Menubar failed"; the Back key handed to an edit.
#include <windows.h>

#include <aygshell.h>
#include <commctrl.h>

#include <ostream>
#include <vector>

#include "common/screen_frame.h"
#include "common/shell.h"
#include "handset/faults.h"
#include "program_test.h"
#include "resources/resource_ids.h"

namespace {

using nlohmann::json;

constexpr int kEditId = 100;
// Differs from the 0 of a screen whose bar failed, so Finish() tells the two endings apart.
constexpr INT_PTR kEndedByBack = 7;

// What the test screen is to do, and what it saw.
struct {
    UINT bar = 0;
    bool withEdit = false;
    bool overrideBack = false;
    bool initialised = false;
    std::vector<UINT> commands;
} Screen;

// Runs on the handset's UI thread: it takes its settings from Screen and leaves there what it saw,
// for the test to compare once the handset is idle.
INT_PTR CALLBACK TestScreenProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        if (!CreateScreenBar(screen, Screen.bar)) {
            // Leaves before the edit is made and before initialised is set, which is how the
            // failure tests know that the setup stopped here.
            return FALSE;
        }
        if (Screen.withEdit) {
            HWND edit = CreateWindowExW(0, WC_EDITW, TEXT(""), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                        0, 0, 176, 24, screen, reinterpret_cast<HMENU>(kEditId),
                                        ProgramInstance, nullptr);
            SetTextInput(edit);
            SetFocus(edit);
        }
        if (Screen.overrideBack) {
            OverrideBackKey(screen);
        }
        // Set last, so true means that the bar was made and the optional steps were passed.
        Screen.initialised = true;
        // FALSE tells the dialog manager not to set the default focus, so the edit keeps the focus
        // it was given above.
        return FALSE;
    case WM_COMMAND:
        // The edit's own notifications are not commands.
        if (LOWORD(wParam) == kEditId) {
            // Typing makes the edit send WM_COMMAND with its own id, 100, in the low word.
            // Recorded, these would break the tests that expect no commands.
            return FALSE;
        }
        Screen.commands.push_back(LOWORD(wParam));
        // The command is already recorded at this point, so a Back that ends the screen also
        // leaves IDCANCEL in Screen.commands.
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(screen, kEndedByBack);
        }
        return TRUE;
    case WM_HOTKEY:
        // An overridden Back arrives as a hotkey instead of IDCANCEL; passing it to the focused
        // window lets the edit erase a character.
        SHSendBackToFocusWindow(message, wParam, lParam);
        // A dialog procedure's return value only says that the message was handled; the message's
        // own result travels through DWL_MSGRESULT.
        SetWindowLongPtrW(screen, DWL_MSGRESULT, 1);
        return TRUE;
    default: return FALSE;
    }
}

// Has WinMain's signature so that StartEntry can launch it. ProgramInstance is set first because
// the procedure uses it to create the edit, and the dialog's result becomes the value that
// Finish() returns.
int RunTestScreen(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    ProgramInstance = instance;
    return static_cast<int>(OpenScreen(nullptr, TestScreenProc, 0));
}

class AppScreenFrame : public ProgramTest {
  protected:
    void StartScreen(UINT bar) {
        // Stored before the entry starts, as WM_INITDIALOG reads it on the other thread.
        Screen.bar = bar;
        StartEntry(RunTestScreen);
    }
};

// Each case describes one kind of right key: either rightCommand is set and both popup lists are
// empty, or it is 0 and the lists run in parallel, one entry per item. The last popup item must be
// a command, because the test chooses it and converts its id to a number.
struct BarCase {
    UINT bar;
    std::vector<std::string> keys;
    UINT leftCommand;
    UINT rightCommand;               // a plain right key's command, or 0
    std::vector<std::string> popup;  // the right key's popup, "-" for a separator
    std::vector<json> popupCommands; // null for a separator
};

// Makes a failing case print as its bar number instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const BarCase& c) {
    return out << "bar " << c.bar;
}

class AppScreenBars : public AppScreenFrame, public ::testing::WithParamInterface<BarCase> {};

// For the compose bar, SOFT1 sends 40023, SOFT2 opens the popup, UP goes round to "Cancel Compose"
// and ACTION sends 40029, so the commands must be 40023, 40029. The read bar has a plain right key
// and gives 40017, 40020.
TEST_P(AppScreenBars, KeysSendTheirCommandsAndTheMenuKeyOpensThePopup) {
    const BarCase& bar = GetParam();
    StartScreen(bar.bar);
    json dump = Dump();
    std::vector<std::string> keys;
    for (const json& key : dump["softkeys"]) {
        keys.push_back(key["text"]);
        EXPECT_TRUE(key["enabled"].get<bool>());
    }
    EXPECT_EQ(keys, bar.keys);

    Press("SOFT1");
    std::vector<UINT> expected = {bar.leftCommand};
    Press("SOFT2");
    if (bar.rightCommand != 0) {
        expected.push_back(bar.rightCommand);
        EXPECT_TRUE(Dump()["menu"].is_null());
    } else {
        json menu = Dump()["menu"];
        ASSERT_TRUE(menu.is_array());
        EXPECT_EQ(MenuTexts(menu), bar.popup);
        std::vector<json> commands;
        for (const json& item : menu) {
            commands.push_back(item["id"]);
        }
        EXPECT_EQ(commands, bar.popupCommands);
        // The last item: walking up from the top goes round to the bottom.
        Press("UP");
        Press("ACTION");
        expected.push_back(bar.popupCommands.back().get<UINT>());
    }
    // Compared before Back is pressed, since Back would add IDCANCEL to the list.
    EXPECT_EQ(Screen.commands, expected);

    // Without the override, Back ends the screen through IDCANCEL.
    Press("BACK");
    EXPECT_EQ(Finish(), kEndedByBack);
}

INSTANTIATE_TEST_SUITE_P(
    App, AppScreenBars,
    ::testing::Values(
        BarCase{IDR_READ_BAR, {"Reply", "Back"}, 40017, 40020, {}, {}},
        BarCase{IDR_COMPOSE_BAR,
                {"Send", "Menu"},
                40023,
                0,
                {"Insert List", "Insert Contact", "Cancel Compose"},
                {40066, 40028, 40029}},
        BarCase{IDR_PICKER_BAR, {"Select", "Back"}, 40031, 40020, {}, {}},
        BarCase{IDR_LIST_MANAGER_BAR,
                {"Save", "Menu"},
                40043,
                0,
                {"Add New List", "Edit List Name", "Remove List", "-", "Add New Member",
                 "Edit Member", "Delete Member", "-", "Close"},
                {40041, 40049, 40042, nullptr, 40057, 40058, 40059, nullptr, 40064}},
        BarCase{
            IDR_EDITOR_BAR, {"Save", "Menu"}, 40052, 0, {"Get Contact", "Close"}, {40055, 40056}},
        BarCase{IDR_OPTIONS_BAR, {"Ok", "Cancel"}, 40068, 40071, {}, {}}),
    [](const auto& info) { return "Bar" + std::to_string(info.param.bar); });

// The bar can fail in two ways: a fault rule makes the shell call fail for a bar that exists, or
// the id, 999, names no bar and needs no rule.
struct BarFailureCase {
    const char* name;
    UINT bar;
    const char* fault; // or null
};

std::ostream& operator<<(std::ostream& out, const BarFailureCase& c) {
    return out << c.name;
}

class AppScreenBarFailure : public AppScreenFrame,
                            public ::testing::WithParamInterface<BarFailureCase> {};

TEST_P(AppScreenBarFailure, ShowsMenubarFailedAndEndsTheScreenWithZero) {
    // The rule has to be in place before the start, because the bar is created while the screen
    // opens.
    if (GetParam().fault != nullptr) {
        ASSERT_TRUE(handset::faults::AddFromText(GetParam().fault));
    }
    StartScreen(GetParam().bar);
    json box = Dump()["messagebox"];
    ASSERT_TRUE(box.is_object());
    EXPECT_EQ(box["caption"], "Error Msg");
    EXPECT_EQ(box["text"], "Menubar failed");
    EXPECT_EQ(box["icon"], "warning");

    // Answers the box, which holds the screen open until then; the 0 that follows is not the 7 of
    // a screen closed by Back.
    Press("SOFT1");
    EXPECT_EQ(Finish(), 0);
    EXPECT_FALSE(Screen.initialised);
    EXPECT_TRUE(Screen.commands.empty());
}

INSTANTIATE_TEST_SUITE_P(App, AppScreenBarFailure,
                         ::testing::Values(BarFailureCase{"ShellFails", IDR_READ_BAR,
                                                          "SHCreateMenuBar"},
                                           BarFailureCase{"NoSuchBar", 999, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Searches the direct children of the first window and returns null when none is an edit. The
// pointer leads into the dump, so the caller has to keep the dump in a variable for as long as it
// uses the result.
const json* FindEdit(const json& dump) {
    for (const json& child : dump["windows"][0]["children"]) {
        if (child["class"] == "Edit") {
            return &child;
        }
    }
    return nullptr;
}

// "ab" becomes "a" and no command is recorded, which shows that Back reached the edit and did not
// also arrive as IDCANCEL.
TEST_F(AppScreenFrame, OverriddenBackErasesInTheEditInsteadOfClosing) {
    Screen.withEdit = true;
    Screen.overrideBack = true;
    StartScreen(IDR_OPTIONS_BAR);
    ASSERT_TRUE(driver_->Type("ab")) << driver_->Error();
    Press("BACK");

    json dump = Dump();
    const json* edit = FindEdit(dump);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->at("text"), "a");
    EXPECT_TRUE(Screen.commands.empty());
    EXPECT_TRUE(driver_->Running());

    // The soft keys still work with Back overridden, and Cancel is the only command of the whole
    // run.
    Press("SOFT2");
    EXPECT_EQ(Screen.commands, std::vector<UINT>{IDM_OPTIONS_CANCEL});
}

TEST_F(AppScreenFrame, BackWithoutOverrideClosesTheScreenWithTheEdit) {
    Screen.withEdit = true;
    StartScreen(IDR_OPTIONS_BAR);
    ASSERT_TRUE(driver_->Type("ab")) << driver_->Error();
    Press("BACK");
    EXPECT_EQ(Finish(), kEndedByBack);
}

TEST_F(AppScreenFrame, BarMenuGreysASoftKey) {
    StartScreen(IDR_COMPOSE_BAR);
    HWND screen = GetForegroundWindow();
    ASSERT_NE(screen, nullptr);
    // Sent to the screen's thread, the way the screen itself would grey its Send key.
    HMENU menu = FindBarMenu(screen);
    ASSERT_NE(menu, nullptr);
    // Found by command id, not position; IDM_SEND belongs to the left key, so keys[0] is the one
    // that turns grey.
    EnableMenuItem(menu, IDM_SEND, MF_BYCOMMAND | MF_GRAYED);
    ASSERT_TRUE(driver_->WaitIdle());
    json keys = Dump()["softkeys"];
    EXPECT_EQ(keys[0]["enabled"], false);
    EXPECT_EQ(keys[1]["enabled"], true);

    Press("SOFT1");
    EXPECT_TRUE(Screen.commands.empty()) << "a greyed key sends nothing";
}

TEST_F(AppScreenFrame, BarPopupIsFoundByItsKeysCommand) {
    StartScreen(IDR_LIST_MANAGER_BAR);
    HWND screen = GetForegroundWindow();
    HMENU popup = FindBarPopup(screen, IDM_MENU);
    ASSERT_NE(popup, nullptr);
    // Seven commands and two separators, which count as items too.
    EXPECT_EQ(GetMenuItemCount(popup), 9);
    EXPECT_EQ(GetMenuItemID(popup, 0), static_cast<UINT>(IDM_ADD_LIST));
    EXPECT_EQ(FindBarPopup(screen, IDM_LISTS_SAVE), nullptr) << "a plain key has no popup";
}

} // namespace
