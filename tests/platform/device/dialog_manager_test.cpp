// The dialog manager's keys, pressed on the keypad: Up and Down move the focus over the
// tab stops unless the focused control keeps them, the action key sends IDOK unless the
// control wants it, and Back sends IDCANCEL.
#include <gtest/gtest.h>

#include <map>

#include "../user/dialog_templates.h"
#include "../user/message_log.h"
#include "device_test_support.h"
#include "handset/driver.h"

using vt_test::MessageLog;

namespace {

using Lines = std::vector<std::string>;

const std::vector<uint16_t> kTemplate = vt_test::DialogTemplate(0x800000C0, u"Form");

// What each control keeps for itself, by key: "b" is like an edit on its last line, "d"
// like a multi-line edit that takes the action key.
std::map<std::string, std::map<WPARAM, LRESULT>> keeps = {
    {"b", {{VK_DOWN, DLGC_WANTARROWS}}},
    {"d", {{VK_RETURN, DLGC_WANTALLKEYS}}},
};
HINSTANCE instance;
INT_PTR dialogResult = -100;

// Records every message and, when asked for its dialog code, answers from `keeps`. For
// WM_GETDLGCODE wParam is the key in question, so a control can keep one key and leave the others
// to the dialog manager.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MessageLog::Record(hwnd, msg, wParam, lParam);
    if (msg == WM_GETDLGCODE) {
        // A control without an entry gets an empty one here and answers 0, which keeps nothing.
        auto& answers = keeps[MessageLog::NameOf(hwnd)];
        auto it = answers.find(wParam);
        return it == answers.end() ? 0 : it->second;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The name is set before the window is created, so that messages sent during creation can already
// be logged under it.
void Control(HWND dialog, const std::string& name, DWORD style, int id) {
    MessageLog::NameNext(name);
    CreateWindowExW(0, u"Control", u"", WS_CHILD | WS_VISIBLE | style, 0, 20 * id, 100, 20, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

INT_PTR CALLBACK FormProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    MessageLog::Record(dialog, msg, wParam, lParam);
    switch (msg) {
    case WM_INITDIALOG:
        // The order of creation is the tab order. "label" has no WS_TABSTOP and "c" is disabled,
        // so the focus goes round a, b and d only.
        Control(dialog, "a", WS_TABSTOP, 1);
        Control(dialog, "label", 0, 2);
        Control(dialog, "b", WS_TABSTOP, 3);
        Control(dialog, "c", WS_TABSTOP | WS_DISABLED, 4);
        Control(dialog, "d", WS_TABSTOP, 5);
        return TRUE;
    case WM_COMMAND:
        // Only IDCANCEL closes the form. IDOK is accepted without effect, which lets the test
        // press the action key and go on with the same dialog.
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    default: return FALSE;
    }
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MessageLog::Record(hwnd, msg, wParam, lParam);
    if (msg == WM_APP) {
        MessageLog::NameNext("dialog");
        // Blocks in the dialog's own loop, so the result is stored only once the dialog has
        // closed.
        dialogResult =
            DialogBoxIndirectParamW(instance, vt_test::AsTemplate(kTemplate), hwnd, FormProc, 0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int WINAPI FormWinMain(HINSTANCE module, HINSTANCE, LPWSTR, int) {
    instance = module;
    vt_test::RegisterLoggingClass(u"Control", ControlProc);
    MessageLog::NameNext("main");
    return vt_test::RunMainWindow(module, MainProc,
                                  [](HWND main) { PostMessageW(main, WM_APP, 0, 0); });
}

TEST(DeviceDialogManager, KeysMoveTheFocusOrReachTheControlOrCommandTheDialog) {
    handset::Driver driver(vt_test::FreshDeviceRoot());
    ASSERT_TRUE(driver.Start(FormWinMain)) << driver.Error();
    // The form is already open here, because Start waits until the program is idle. The filter and
    // the clearing leave out the messages of the start-up.
    MessageLog::Only(
        {WM_GETDLGCODE, WM_SETFOCUS, WM_KILLFOCUS, WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_COMMAND});
    MessageLog::Clear();
    // The steps build on each other: each starts from the focus the one before left. On the first
    // DOWN "a" keeps nothing, so the focus moves and the key-up arrives at "b". On the second "b"
    // claims VK_DOWN, so the key itself reaches it and the focus stays. UP is not among the keys
    // "b" keeps, so it moves back to "a".
    struct Step {
        const char* key;
        Lines lines;
    } steps[] = {
        {"DOWN",
         {"a: WM_GETDLGCODE 0x28", "a: WM_KILLFOCUS b", "b: WM_SETFOCUS a", "b: WM_KEYUP 0x28"}},
        {"DOWN", {"b: WM_GETDLGCODE 0x28", "b: WM_KEYDOWN 0x28", "b: WM_KEYUP 0x28"}},
        {"UP",
         {"b: WM_GETDLGCODE 0x26", "b: WM_KILLFOCUS a", "a: WM_SETFOCUS b", "a: WM_KEYUP 0x26"}},
        // Around the end, past the static and the disabled control.
        {"UP",
         {"a: WM_GETDLGCODE 0x26", "a: WM_KILLFOCUS d", "d: WM_SETFOCUS a", "d: WM_KEYUP 0x26"}},
        {"ACTION",
         {"d: WM_GETDLGCODE 0xd", "d: WM_KEYDOWN 0xd", "d: WM_CHAR 0xd", "d: WM_KEYUP 0xd"}},
        {"DOWN",
         {"d: WM_GETDLGCODE 0x28", "d: WM_KILLFOCUS a", "a: WM_SETFOCUS d", "a: WM_KEYUP 0x28"}},
        {"ACTION", {"a: WM_GETDLGCODE 0xd", "dialog: WM_COMMAND 1", "a: WM_KEYUP 0xd"}},
        {"5", {"a: WM_KEYDOWN 0x35", "a: WM_CHAR 0x35", "a: WM_KEYUP 0x35"}},
        {"BACK",
         {"a: WM_GETDLGCODE 0x1b", "dialog: WM_COMMAND 2", "a: WM_KILLFOCUS main", "main: WM_SETFOCUS a",
          "main: WM_KEYUP 0x1b"}},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(driver.Key(step.key)) << driver.Error();
        // The comparison is of the whole list, so an extra message or another order fails as well
        // as a missing one.
        EXPECT_EQ(MessageLog::Take(), step.lines) << "after " << step.key;
    }
    EXPECT_EQ(dialogResult, IDCANCEL);
}

} // namespace
