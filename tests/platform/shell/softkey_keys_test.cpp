// The soft keys and popup menus driven by keys on a running handset, as a person drives
// them, read back through the UI dump.
#include <aygshell.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "handset/driver.h"
#include "handset/menu_walk.h"
#include "test_resources.h"

namespace {

using Lines = std::vector<std::string>;
using nlohmann::json;

// What the program's window heard, across the UI thread and the test.
std::mutex g_mutex;
// Filled by MainProc on the program's thread and emptied by the test, so both go through Hear and
// Heard, which take the lock.
Lines g_heard;
HWND g_edit = nullptr;
HWND g_bar = nullptr;
// Set by Start before the program runs and read once by ProgramMain after it has made the bar;
// changing it later has no effect on a running program.
bool g_overrideBack = false;

void Hear(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_heard.push_back(line);
}

// Takes the lines and leaves the list empty, so each check sees just what arrived since the one
// before.
Lines Heard() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::exchange(g_heard, {});
}

LRESULT CALLBACK MainProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        // Menu and soft-key commands come with a zero lParam, while a control puts its window
        // handle there. Without the test, edits in the field would be heard as commands.
        if (lParam == 0) { // not the field's notifications
            Hear("command " + std::to_string(LOWORD(wParam)));
        }
        return 0;
    case WM_HOTKEY:
        // For WM_HOTKEY the high word of lParam is the virtual key and the low word the modifiers,
        // where MOD_KEYUP marks the release. One press of Back is thus heard as "hotkey 27 down"
        // and "hotkey 27 up".
        Hear(std::string("hotkey ") + std::to_string(HIWORD(lParam)) +
             ((LOWORD(lParam) & MOD_KEYUP) ? " up" : " down"));
        // The override takes Back away from the focused control. Sending it back is what lets the
        // field erase a character.
        SHSendBackToFocusWindow(msg, wParam, lParam);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, msg, wParam, lParam);
    }
}

// The resources are registered first because the bar is looked up by id. The window is created
// hidden and shown only once the bar and the field exist, so the first thing in front already has
// its soft keys.
int WINAPI ProgramMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
    vt_test::RegisterShellTestResources(instance);
    WNDCLASSW cls{};
    cls.lpfnWndProc = MainProc;
    cls.hInstance = instance;
    cls.lpszClassName = u"ShellKeysMain";
    cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&cls);
    HWND main = CreateWindowExW(0, u"ShellKeysMain", u"Keys", 0, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    SHMENUBARINFO info{
        sizeof(SHMENUBARINFO), main, 0, vt_test::kMenuBar, instance, 0, 0, nullptr, 0};
    if (!SHCreateMenuBar(&info)) {
        return 1;
    }
    g_bar = info.hwndMB;
    g_edit = CreateWindowExW(0, WC_EDITW, u"abc", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE,
                             2, 2, 170, 20, main, nullptr, instance, nullptr);
    // The low half of lParam says which flags to change and the high half gives their new values;
    // equal halves switch both on. The message goes to the bar, so the bar has to exist by now.
    if (g_overrideBack) {
        SendMessageW(
            g_bar, SHCMBM_OVERRIDEKEY, VK_TBACK,
            MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
    }
    ShowWindow(main, show);
    SetFocus(g_edit);
    // Puts the caret after "abc", so that Back erases from the end: "abc" becomes "ab".
    SendMessageW(g_edit, EM_SETSEL, 3, 3);
    MSG message;
    // The loop ends when WM_DESTROY posts the quit message, whose code 0 becomes the program's
    // result.
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

// SetUp prepares the driver but does not run the program; each test calls Start itself, so that it
// can choose the Back override first.
class ShellSoftKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        handset::shell::Install();
        // mkdtemp writes the final name into its argument, so this has to be a writable array.
        char pattern[] = "/tmp/shell-keys-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        driver_ = std::make_unique<handset::Driver>(root_);
        // The list is global and outlives the fixture; this drops whatever an earlier test left
        // unread.
        Heard();
    }

    void TearDown() override {
        // The driver goes first, so that its directory is not removed while it still exists.
        driver_.reset();
        std::filesystem::remove_all(root_);
    }

    void Start(bool overrideBack = false) {
        g_overrideBack = overrideBack;
        ASSERT_TRUE(driver_->Start(ProgramMain)) << driver_->Error();
    }

    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // line.
    void Press(const char* key, int count = 1) {
        ASSERT_TRUE(driver_->Key(key, count)) << driver_->Error();
    }

    json Dump() { return json::parse(driver_->Dump()); }

    // The texts of the open popup, "*" before the highlighted one, greyed ones in ().
    std::string OpenMenu() {
        json dump = Dump();
        if (dump["menu"].is_null()) {
            return "(closed)";
        }
        std::string shown;
        int index = 0;
        for (const json& item : dump["menu"]) {
            if (!shown.empty()) {
                shown += "|";
            }
            // The index advances for every entry, separators and greyed ones included, since the
            // highlight is a position in the whole menu. Folders, for example, is highlighted at
            // 3.
            if (dump["menu_highlight"] == index++) {
                shown += "*";
            }
            std::string text =
                item["separator"] ? std::string("-") : item["text"].get<std::string>();
            // The marks come in a fixed order: star, text with its brackets, " v" for checked, "
            // >" for a popup. A checked and highlighted Inbox reads "*Inbox v", and once greyed
            // and unchecked "*(Inbox)".
            shown += item["enabled"] ? text : "(" + text + ")";
            if (item["checked"]) {
                shown += " v";
            }
            if (!item["popup"].is_null()) {
                shown += " >";
            }
        }
        return shown;
    }

    std::u16string EditText() {
        // Holds up to 31 characters and the terminator, ample for a field that starts as "abc".
        WCHAR text[32] = {};
        GetWindowTextW(g_edit, text, 32);
        return text;
    }

    std::filesystem::path root_;
    std::unique_ptr<handset::Driver> driver_;
};

TEST_F(ShellSoftKeys, TheBarShowsTheKeysOfTheWindowInFront) {
    Start();
    EXPECT_EQ(Dump()["softkeys"], json::parse(R"([{"text": "New", "enabled": true},
                                                   {"text": "Menu", "enabled": true}])"));
    EXPECT_EQ(OpenMenu(), "(closed)");
}

TEST_F(ShellSoftKeys, APlainKeySendsItsCommand) {
    Start();
    Press("SOFT1");
    EXPECT_EQ(Heard(), Lines{"command 1000"});
    EXPECT_EQ(OpenMenu(), "(closed)");
}

// Each step starts from the state the one before left, so the rows cannot be reordered or run
// alone.
TEST_F(ShellSoftKeys, KeysWalkTheDropDownAndItsNestedPopup) {
    Start();
    struct Step {
        const char* key;
        std::string menu;
    };
    const Step steps[] = {
        {"SOFT2", "*Reply|(Forward)|-|Folders >|Exit"},
        {"DOWN", "Reply|(Forward)|-|*Folders >|Exit"}, // over the greyed item and the separator
        {"DOWN", "Reply|(Forward)|-|Folders >|*Exit"},
        {"DOWN", "*Reply|(Forward)|-|Folders >|Exit"}, // round to the top
        {"UP", "Reply|(Forward)|-|Folders >|*Exit"},
        {"UP", "Reply|(Forward)|-|*Folders >|Exit"},
        {"RIGHT", "*Inbox v|Drafts"},
        {"BACK", "Reply|(Forward)|-|*Folders >|Exit"}, // one level closes
        {"ACTION", "*Inbox v|Drafts"},
        {"LEFT", "Reply|(Forward)|-|*Folders >|Exit"},
        {"RIGHT", "*Inbox v|Drafts"},
        {"5", "*Inbox v|Drafts"}, // other keys stay in the menu
        {"DOWN", "Inbox v|*Drafts"},
    };
    for (const Step& step : steps) {
        Press(step.key);
        EXPECT_EQ(OpenMenu(), step.menu) << step.key;
    }
    // The dump lists the innermost popup, so the depth is what shows that Menu is still open
    // beneath Folders.
    EXPECT_EQ(Dump()["menu_depth"], 2);
    // Opening, moving and backing out send no command; only the ACTION below does.
    EXPECT_EQ(Heard(), Lines{});
    EXPECT_EQ(EditText(), u"abc"); // nothing reached the focused field
    Press("ACTION");
    EXPECT_EQ(Heard(), Lines{"command 21"});
    EXPECT_EQ(OpenMenu(), "(closed)");
    EXPECT_EQ(EditText(), u"abc");
}

TEST_F(ShellSoftKeys, TheSoftKeyAgainOrBackClosesTheMenu) {
    Start();
    Press("SOFT2");
    Press("SOFT2");
    EXPECT_EQ(OpenMenu(), "(closed)");
    Press("SOFT2");
    Press("BACK");
    EXPECT_EQ(OpenMenu(), "(closed)");
    EXPECT_EQ(Heard(), Lines{});
    EXPECT_EQ(EditText(), u"abc");
}

// The menus are changed while they are open, and the dump must show the new marks without closing
// and reopening.
TEST_F(ShellSoftKeys, ChecksAndGreysShowInTheOpenMenu) {
    Start();
    Press("SOFT2");
    Press("DOWN");
    Press("RIGHT");
    // This is the outer popup. Items are looked up by command, and that search also enters nested
    // popups, so Inbox and Drafts are found from here.
    auto popup = reinterpret_cast<HMENU>(SendMessageW(g_bar, SHCMBM_GETSUBMENU, 0, vt_test::kMenu));
    // These calls return the earlier state, which confirms the starting marks: Drafts unchecked,
    // Inbox checked and enabled.
    EXPECT_EQ(CheckMenuItem(popup, vt_test::kDrafts, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(popup, vt_test::kInbox, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(popup, vt_test::kInbox, MF_GRAYED), MF_ENABLED);
    // The changes come from the test's thread, so the program gets time to settle before the dump
    // is read.
    EXPECT_TRUE(driver_->WaitIdle());
    EXPECT_EQ(OpenMenu(), "*(Inbox)|Drafts v");
    Press("ACTION"); // on a greyed item: nothing
    EXPECT_EQ(Heard(), Lines{});
    EXPECT_EQ(OpenMenu(), "*(Inbox)|Drafts v");
}

TEST_F(ShellSoftKeys, AGreyedSoftKeyDoesNothing) {
    Start();
    auto keys = reinterpret_cast<HMENU>(SendMessageW(g_bar, SHCMBM_GETMENU, 0, 0));
    EnableMenuItem(keys, vt_test::kMenu, MF_GRAYED);
    EXPECT_EQ(Dump()["softkeys"][1], json::parse(R"({"text": "Menu", "enabled": false})"));
    Press("SOFT2");
    EXPECT_EQ(OpenMenu(), "(closed)");
}

TEST_F(ShellSoftKeys, AnOverriddenBackArrivesAsHotKeyAndErasesInTheField) {
    Start(true);
    Press("BACK");
    // One press gives two messages but erases one character, so the release must not erase again.
    EXPECT_EQ(Heard(), (Lines{"hotkey 27 down", "hotkey 27 up"}));
    EXPECT_EQ(EditText(), u"ab");
    // "ab" takes two presses to empty; the extra one below must leave the empty field as it is.
    Press("BACK", 2);
    Press("BACK"); // nothing left to erase
    EXPECT_EQ(EditText(), u"");
}

TEST_F(ShellSoftKeys, BackWithoutOverrideIsNoHotKey) {
    Start(false);
    Press("BACK");
    EXPECT_EQ(Heard(), Lines{});
    EXPECT_EQ(EditText(), u"abc");
}

// An open menu has first claim on Back: it closes, and neither the window nor the field gets the
// key.
TEST_F(ShellSoftKeys, BackInAnOpenMenuClosesItEvenWhenOverridden) {
    Start(true);
    Press("SOFT2");
    Press("BACK");
    EXPECT_EQ(OpenMenu(), "(closed)");
    EXPECT_EQ(Heard(), Lines{});
    EXPECT_EQ(EditText(), u"abc");
}

TEST_F(ShellSoftKeys, AWalkedMenuReachesItsItem) {
    Start();
    Press("SOFT2"); // a walk starts by closing what is open
    handset::shell::MenuWalk walk =
        handset::shell::WalkMenu(GetForegroundWindow(), u"Menu/Folders/Drafts");
    ASSERT_TRUE(walk.ok) << walk.error;
    // VK_TBACK closes the open menu, VK_TSOFT2 opens it again with Reply highlighted, Down reaches
    // Folders, Right opens it at Inbox, Down reaches Drafts and Return picks it, sending command
    // 21.
    EXPECT_EQ(walk.keys,
              (std::vector<UINT>{VK_TBACK, VK_TSOFT2, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}));
    for (UINT key : walk.keys) {
        ASSERT_TRUE(driver_->KeyCode(key)) << driver_->Error();
    }
    EXPECT_EQ(Heard(), Lines{"command 21"});
}

} // namespace
