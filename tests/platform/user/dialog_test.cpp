// Modal dialogs: nested loops, the owners disabled while their dialog runs and activated
// again afterwards, and what DialogBoxIndirectParamW answers.
#include <gtest/gtest.h>
#include <windows.h>

#include "dialog_templates.h"
#include "handset/faults.h"
#include "message_log.h"

using vt_test::MessageLog;

namespace {

using Lines = std::vector<std::string>;

// Shared by most dialogs below. Callers pass a bare pointer into these words, so the vector has to
// live as long as the tests.
const std::vector<uint16_t> kTemplate = vt_test::DialogTemplate(0x800000C0, u"Screen");
constexpr UINT kStep = WM_APP;

HWND mainWindow;
HWND outerDialog;
HWND innerDialog;
HWND editControl;

// Logs a condition as a line of its own, so the moment it was checked can be compared with the
// messages around it.
void Note(const std::string& what, bool value) {
    MessageLog::Note(what + (value ? " yes" : " no"));
}

INT_PTR CALLBACK InnerProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    MessageLog::Record(dialog, msg, wParam, lParam);
    switch (msg) {
    case WM_INITDIALOG:
        innerDialog = dialog;
        // Posted rather than done here, so the step runs from the dialog's own message loop, after
        // the dialog has been shown and activated.
        PostMessageW(dialog, kStep, 0, 0);
        return FALSE;
    case kStep:
        // Both owners are expected to be disabled here: the outer dialog by this one, and the main
        // window still by the outer one.
        Note("outer enabled", IsWindowEnabled(outerDialog));
        Note("main enabled", IsWindowEnabled(mainWindow));
        // Ends the modal loop and sets its result; the window is destroyed after this handler
        // returns, before the 7 reaches OuterProc.
        EndDialog(dialog, 7);
        return TRUE;
    default: return FALSE;
    }
}

INT_PTR CALLBACK OuterProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    MessageLog::Record(dialog, msg, wParam, lParam);
    switch (msg) {
    case WM_INITDIALOG:
        outerDialog = dialog;
        // The name has to be pending before the window exists, since it goes to the first unnamed
        // window that records a message, and creation already sends some.
        MessageLog::NameNext("edit");
        editControl =
            CreateWindowExW(0, u"Logged", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 100, 20,
                            dialog, reinterpret_cast<HMENU>(10), nullptr, nullptr);
        PostMessageW(dialog, kStep, 0, 0);
        // TRUE asks for the default focus, which goes to the edit as the dialog's tab stop. That
        // is why the log shows the edit, not the dialog, getting WM_SETFOCUS.
        return TRUE;
    case kStep: {
        MessageLog::NameNext("inner");
        // Blocks inside this handler: the inner dialog runs its own loop while the outer one's
        // kStep is still on the stack. The lines after the call therefore show the state once the
        // inner dialog is gone.
        INT_PTR result =
            DialogBoxIndirectParamW(nullptr, vt_test::AsTemplate(kTemplate), dialog, InnerProc, 2);
        MessageLog::Note("inner returned " + std::to_string(result));
        Note("outer enabled", IsWindowEnabled(dialog));
        Note("outer active", GetActiveWindow() == dialog);
        Note("edit focused", GetFocus() == editControl);
        // Ends the outer loop in turn, so MainProc gets 9 and the dialogs unwind from the inside
        // out.
        EndDialog(dialog, 9);
        return TRUE;
    }
    default: return FALSE;
    }
}

// Starts the chain: kStep opens the outer dialog, which opens the inner one from its own kStep.
// Control comes back here only when both have ended.
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MessageLog::Record(hwnd, msg, wParam, lParam);
    if (msg == kStep) {
        MessageLog::NameNext("outer");
        INT_PTR result =
            DialogBoxIndirectParamW(nullptr, vt_test::AsTemplate(kTemplate), hwnd, OuterProc, 1);
        MessageLog::Note("outer returned " + std::to_string(result));
        Note("main enabled", IsWindowEnabled(hwnd));
        Note("main active", GetActiveWindow() == hwnd);
        // Lets RunLoop return; without it the test would wait for messages for good.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RunLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class UserDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vt_test::RegisterLoggingClass(u"Logged"));
        ASSERT_TRUE(vt_test::RegisterLoggingClass(u"Main", MainProc));
        MessageLog::NameNext("main");
        mainWindow = CreateWindowExW(0, u"Main", u"Main", WS_VISIBLE, CW_USEDEFAULT, 0,
                                     CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
        MessageLog::NameNext("list");
        HWND list = CreateWindowExW(0, u"Logged", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0,
                                    176, 180, mainWindow, nullptr, nullptr, nullptr);
        // Gives the focus to a child of the main window, so that opening a dialog has a focus to
        // take away; the first expected line is the list losing it.
        SetFocus(list);
        MessageLog::Clear();
    }
};

TEST_F(UserDialog, DialogInsideDialogDisablesAndReactivatesTheOwners) {
    // Narrows the log to activation, focus, enabling, showing and lifetime, so that painting and
    // sizing do not disturb the comparison.
    MessageLog::Only({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_ENABLE, WM_INITDIALOG,
                      WM_SHOWWINDOW, WM_DESTROY});
    PostMessageW(mainWindow, kStep, 0, 0);
    RunLoop();
    // The order is the point of the table. An owner is disabled before its dialog gets
    // WM_INITDIALOG, and enabled again before the dialog is hidden, so activation and focus can
    // return to it. WM_DESTROY follows, and only then does the call return. The edit that had the
    // focus before the inner dialog gets it back.
    EXPECT_EQ(MessageLog::Take(), (Lines{
                                      "list: WM_KILLFOCUS (none)",
                                      "main: WM_ENABLE 0",
                                      "outer: WM_INITDIALOG 1",
                                      "edit: WM_SHOWWINDOW 1",
                                      "main: WM_ACTIVATE WA_INACTIVE outer",
                                      "outer: WM_ACTIVATE WA_ACTIVE main",
                                      "edit: WM_SETFOCUS (none)",
                                      "outer: WM_SHOWWINDOW 1",
                                      "edit: WM_KILLFOCUS (none)",
                                      "outer: WM_ENABLE 0",
                                      "inner: WM_INITDIALOG 2",
                                      "inner: WM_SHOWWINDOW 1",
                                      "outer: WM_ACTIVATE WA_INACTIVE inner",
                                      "inner: WM_ACTIVATE WA_ACTIVE outer",
                                      "inner: WM_SETFOCUS (none)",
                                      "outer enabled no",
                                      "main enabled no",
                                      "outer: WM_ENABLE 1",
                                      "inner: WM_SHOWWINDOW 0",
                                      "inner: WM_ACTIVATE WA_INACTIVE outer",
                                      "outer: WM_ACTIVATE WA_ACTIVE inner",
                                      "inner: WM_KILLFOCUS edit",
                                      "edit: WM_SETFOCUS inner",
                                      "inner: WM_DESTROY",
                                      "inner returned 7",
                                      "outer enabled yes",
                                      "outer active yes",
                                      "edit focused yes",
                                      "main: WM_ENABLE 1",
                                      "outer: WM_SHOWWINDOW 0",
                                      "outer: WM_ACTIVATE WA_INACTIVE main",
                                      "main: WM_ACTIVATE WA_ACTIVE outer",
                                      "edit: WM_KILLFOCUS main",
                                      "main: WM_SETFOCUS edit",
                                      "outer: WM_DESTROY",
                                      "edit: WM_DESTROY",
                                      "outer returned 9",
                                      "main enabled yes",
                                      "main active yes",
                                  }));
    EXPECT_FALSE(IsWindow(outerDialog));
    EXPECT_FALSE(IsWindow(innerDialog));
}

// Does all its checks in WM_INITDIALOG and folds them into the dialog's result: 5 when everything
// holds, 6 when something differs. A call that could not create the dialog answers -1, so the
// three outcomes stay apart.
INT_PTR CALLBACK PlacedProc(HWND dialog, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        RECT rect;
        GetWindowRect(dialog, &rect);
        WCHAR title[32];
        GetWindowTextW(dialog, title, 32);
        WCHAR cls[32];
        GetClassNameW(dialog, cls, 32);
        // The expected rectangle is 176 wide and 180 high, starting 20 below the top of the
        // screen. The dialog must still be hidden, as it is shown only after WM_INITDIALOG.
        bool ok = rect.left == 0 && rect.top == 20 && rect.right == 176 && rect.bottom == 200 &&
                  std::u16string(title) == u"Screen" && std::u16string(cls) == u"Dialog" &&
                  GetParent(dialog) == mainWindow && !IsWindowVisible(dialog) && lParam == 42;
        // Ending the dialog during initialization makes the call return without any further
        // message or input.
        EndDialog(dialog, ok ? 5 : 6);
        return TRUE;
    }
    return FALSE;
}

TEST_F(UserDialog, DialogCoversTheClientAreaWithTheTemplateTitleWhateverItsSize) {
    // A 20 by 20 template, one without the font fields and an extended one must all give the same
    // rectangle, title and class, so PlacedProc answers 5 each time.
    for (const auto& words : {vt_test::DialogTemplate(0x800000C0, u"Screen", 0, 20, 20),
                              vt_test::DialogTemplate(WS_POPUP, u"Screen"),
                              vt_test::ExtendedDialogTemplate(0x800000C0, u"Screen")}) {
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, vt_test::AsTemplate(words), mainWindow,
                                          PlacedProc, 42),
                  5);
    }
}

INT_PTR CALLBACK SelfDestroyingProc(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        // The window goes away without EndDialog, so no result is ever set and the modal loop has
        // to notice that its dialog no longer exists.
        DestroyWindow(dialog);
        return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK QuittingProc(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        // Posts the quit while the dialog is being set up, so the modal loop meets it rather than
        // the loop outside.
        PostQuitMessage(4);
    }
    (void)dialog;
    return FALSE;
}

TEST_F(UserDialog, DialogThatDestroysItselfAnswersZeroAndGivesTheOwnerBack) {
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, vt_test::AsTemplate(kTemplate), mainWindow,
                                      SelfDestroyingProc, 0),
              0);
    // The owner was disabled for the dialog and must be usable and active again even though
    // EndDialog was never called.
    EXPECT_TRUE(IsWindowEnabled(mainWindow));
    EXPECT_EQ(GetActiveWindow(), mainWindow);
    EXPECT_EQ(GetForegroundWindow(), mainWindow);
}

TEST_F(UserDialog, QuitEndsTheDialogAndReachesTheOuterLoop) {
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, vt_test::AsTemplate(kTemplate), mainWindow,
                                      QuittingProc, 0),
              0);
    EXPECT_TRUE(IsWindowEnabled(mainWindow));
    MSG msg;
    // The modal loop stops on the quit but passes it on. GetMessageW returns 0 here with the
    // original exit code 4; had the dialog swallowed the quit, this call would block.
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(UserDialog, TemplatesThatCannotBeReadFailWithMinusOne) {
    // Announces one item, but no item data follows the header.
    auto withItems = vt_test::DialogTemplate(0x800000C0, u"Screen", 1);
    // The title starts at byte 22: four words of styles, one for the item count, four for position
    // and size, two for menu and class. A size of 26 bytes therefore keeps two characters of the
    // title and no terminating zero.
    auto registered = vt_test::DialogTemplate(0x800000C0, u"A title long enough");
    // Registered resources are read no further than their size: cut inside the title.
    const RESOURCE_ENTRY cut[] = {{RT_DIALOG, MAKEINTRESOURCEW(300), registered.data(), 26}};
    ASSERT_TRUE(RegisterResources(nullptr, cut, 1));
    struct Case {
        const char* what;
        LPCDLGTEMPLATEW data;
    } cases[] = {
        {"no template", nullptr},
        {"a template with items", vt_test::AsTemplate(withItems)},
        {"a cut resource", vt_test::AsTemplate(registered)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogBoxIndirectParamW(nullptr, c.data, mainWindow, PlacedProc, 42), -1)
            << c.what;
        // A failed call must leave the owner enabled, since no dialog exists whose end would
        // enable it again.
        EXPECT_TRUE(IsWindowEnabled(mainWindow)) << c.what;
    }
    handset::faults::Clear();
    // Makes the next call fail although its template is good. The call after that answers 5, so
    // the fault hits just one call.
    handset::faults::Add({"DialogBoxIndirectParamW", 1, 0});
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, vt_test::AsTemplate(kTemplate), mainWindow,
                                      PlacedProc, 42),
              -1);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, vt_test::AsTemplate(kTemplate), mainWindow,
                                      PlacedProc, 42),
              5);
}

// Kept so the test can ask about the handle after the dialog has ended.
HWND answeringDialog;

INT_PTR CALLBACK AnsweringProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        answeringDialog = dialog;
        PostMessageW(dialog, kStep, 0, 0);
        return TRUE;
    case kStep: {
        // Handled messages answer DWL_MSGRESULT; unhandled ones the default.
        LRESULT handled = SendMessageW(dialog, kStep + 1, 1, 0);
        // The same message with wParam 0 makes the procedure return FALSE, so the 55 stored by the
        // previous send must not show up here.
        LRESULT unhandled = SendMessageW(dialog, kStep + 1, 0, 0);
        // Not handled by this procedure, so the default answers with the length of the title: 6
        // for "Screen".
        LRESULT text = SendMessageW(dialog, WM_GETTEXTLENGTH, 0, 0);
        // 1 only when all three answers are as expected, which is what the test compares.
        EndDialog(dialog, handled == 55 && unhandled == 0 && text == 6 ? 1 : 0);
        return TRUE;
    }
    case kStep + 1:
        if (wParam) {
            // The return value of a dialog procedure only tells whether it handled the message, so
            // the answer itself goes through this slot. It is set right before returning TRUE, and
            // SendMessageW then gives 55.
            SetWindowLongPtrW(dialog, DWL_MSGRESULT, 55);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

TEST_F(UserDialog, HandledMessagesAnswerTheMessageResult) {
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, vt_test::AsTemplate(kTemplate), mainWindow,
                                      AnsweringProc, 0),
              1);
    EXPECT_EQ(GetWindowLongPtrW(answeringDialog, DWL_MSGRESULT), 0); // the dialog is gone
}

TEST_F(UserDialog, DialogBoxParamFindsTheTemplateAmongTheResources) {
    // The entry's size is in bytes, hence twice the number of 16-bit words.
    const RESOURCE_ENTRY entries[] = {{RT_DIALOG, MAKEINTRESOURCEW(105), kTemplate.data(),
                                       static_cast<DWORD>(kTemplate.size() * 2)}};
    ASSERT_TRUE(RegisterResources(nullptr, entries, 1));
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(105), mainWindow, PlacedProc, 42), 5);
    // Nothing is registered under 106, so no dialog is made and PlacedProc never runs for it.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(106), mainWindow, PlacedProc, 42), -1);
}

} // namespace

namespace {

// What the control replies to WM_GETDLGCODE; the test changes it for each case.
LRESULT KeepAllKeysAnswer = 0;
std::vector<std::string> BackSeen;

LRESULT CALLBACK BackControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETDLGCODE) {
        return KeepAllKeysAnswer;
    }
    if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        BackSeen.push_back("control");
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Notes the cancel command that IsDialogMessageW makes of the Back key when the control does not
// claim it.
LRESULT CALLBACK BackDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        BackSeen.push_back("IDCANCEL");
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Back is the dialog's Cancel, unless the focused control keeps every key.
TEST(UserDialogKeys, BackGoesToAControlThatKeepsEveryKey) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = BackControlProc;
    cls.lpszClassName = u"BackControl";
    RegisterClassW(&cls);
    cls.lpfnWndProc = BackDialogProc;
    cls.lpszClassName = u"BackDialog";
    RegisterClassW(&cls);
    // An ordinary window, not one made from a template: IsDialogMessageW gives any window with
    // controls the dialog keys.
    HWND dialog = CreateWindowExW(0, u"BackDialog", u"", WS_VISIBLE, CW_USEDEFAULT, 0,
                                  CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
    HWND control = CreateWindowExW(0, u"BackControl", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0,
                                   176, 20, dialog, nullptr, nullptr, nullptr);
    SetFocus(control);
    struct Case {
        LRESULT code;
        std::vector<std::string> seen;
    };
    // Wanting only the arrow keys does not cover VK_ESCAPE, so the second case still cancels. Only
    // DLGC_WANTALLKEYS sends the key to the control.
    const Case cases[] = {
        {0, {"IDCANCEL"}}, {DLGC_WANTARROWS, {"IDCANCEL"}}, {DLGC_WANTALLKEYS, {"control"}}};
    for (const Case& c : cases) {
        KeepAllKeysAnswer = c.code;
        BackSeen.clear();
        // Built by hand and never queued. IsDialogMessageW delivers it itself and answers TRUE
        // whichever way it goes, so the message is not dispatched again.
        MSG msg{control, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
        EXPECT_TRUE(IsDialogMessageW(dialog, &msg));
        EXPECT_EQ(BackSeen, c.seen) << c.code;
    }
    DestroyWindow(dialog);
}

} // namespace
