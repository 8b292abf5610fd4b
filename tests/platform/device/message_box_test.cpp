// Message boxes: modal on the thread that raises them, taking the keypad while they are up,
// drawn over the screen and shown in the UI dump.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <nlohmann/json.hpp>

#include "../user/dialog_templates.h"
#include "../user/message_log.h"
#include "device_test_support.h"
#include "handset/driver.h"
#include "handset/message_boxes.h"
#include "handset/screen.h"

using nlohmann::json;
using vt_test::MessageLog;

namespace {

using Lines = std::vector<std::string>;

// Most tests here post a message to the main window so that its own thread raises the box, while
// the test thread presses keys and reads the dump. Posting matters because MessageBoxW does not
// return until the box is answered, and a sent message would block the test with it. The answer
// comes back through an atomic, and the window procedures log what reached them so that swallowed
// keys can be told from delivered ones. Other boxes are raised on a second thread to see which box
// gets the keys, and the last test needs no driver because the answers are given automatically.
constexpr UINT kRaise = WM_APP; // wParam: the box's type
constexpr UINT kRename = WM_APP + 1;
constexpr UINT kRaiseInDialog = WM_APP + 2;
const std::vector<uint16_t> kTemplate = vt_test::DialogTemplate(0x800000C0, u"Screen");
// Written by the UI thread and read by the test thread. -1 means no answer yet; it differs from
// IDOK, IDCANCEL and the 0 of a failed call.
std::atomic<int> boxResult{-1};
HWND mainWindow;

INT_PTR CALLBACK ScreenProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    MessageLog::Record(dialog, msg, wParam, lParam);
    switch (msg) {
    case WM_INITDIALOG:
        // Names the control about to be created, which the focus test later expects to see as
        // "edit".
        MessageLog::NameNext("edit");
        CreateWindowExW(0, u"Logged", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 100, 20,
                        dialog, nullptr, nullptr, nullptr);
        // Posted rather than raised here, so that WM_INITDIALOG can return and the dialog gets its
        // focus before the box takes it away.
        PostMessageW(dialog, kRaise, 0, 0);
        return TRUE;
    case kRaise:
        MessageLog::Note("box");
        // Blocks until a key answers the box; the dialog ends itself only after that, so its
        // activation and focus come back first.
        boxResult = MessageBoxW(dialog, u"You must specify the recepient address",
                                u"Cannot send SMS", MB_OK | MB_ICONINFORMATION);
        MessageLog::Note("box closed");
        EndDialog(dialog, IDOK);
        return TRUE;
    default: return FALSE;
    }
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MessageLog::Record(hwnd, msg, wParam, lParam);
    switch (msg) {
    case kRaiseInDialog:
        MessageLog::NameNext("screen");
        // Modal as well: it returns once ScreenProc has called EndDialog.
        DialogBoxIndirectParamW(nullptr, vt_test::AsTemplate(kTemplate), hwnd, ScreenProc, 0);
        return 0;
    case kRaise:
        boxResult = MessageBoxW(hwnd, u"Are you sure you want to permanently delete this message?",
                                u"Compose SMS", static_cast<UINT>(wParam));
        return 0;
    // Gives the UI thread something visible to do while a box is up on another thread.
    case kRename: SetWindowTextW(hwnd, u"Renamed meanwhile"); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

int WINAPI BoxWinMain(HINSTANCE module, HINSTANCE, LPWSTR, int) {
    // The class has to exist before ScreenProc creates its "Logged" control.
    vt_test::RegisterLoggingClass(u"Logged");
    MessageLog::NameNext("main");
    return vt_test::RunMainWindow(module, MainProc, [](HWND main) { mainWindow = main; });
}

class DeviceMessageBox : public ::testing::Test {
  protected:
    // A thread the window system does not know yet is not waited for: wait for its box.
    bool WaitForBox(const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (driver.WaitIdle()) {
                json box = Dump()["messagebox"];
                // The text is compared because an older box may already be up, as in
                // TheNewestBoxTakesTheKeysFirst.
                if (box.is_object() && box["text"] == text) {
                    return true;
                }
            }
            Sleep(10);
        }
        return false;
    }
    void SetUp() override {
        ASSERT_TRUE(driver.Start(BoxWinMain)) << driver.Error();
        // Set after the start, and followed by Clear, so that start-up messages cannot turn up in
        // a test's log. A test that looks at other messages replaces the filter.
        MessageLog::Only({WM_KEYDOWN, WM_KEYUP, WM_CHAR});
        MessageLog::Clear();
    }
    json Dump() { return json::parse(driver.Dump()); }
    handset::Driver driver{vt_test::FreshDeviceRoot()};
};

TEST_F(DeviceMessageBox, KeysChooseTheAnswerByTheButtonsThereAre) {
    // SOFT1 and ACTION choose OK. SOFT2 and BACK choose Cancel where there is one, and OK on a box
    // that has no other button.
    struct Case {
        UINT type;
        const char* key;
        int answer;
    } cases[] = {
        {MB_OK, "SOFT1", IDOK},           {MB_OK, "ACTION", IDOK},
        {MB_OK, "SOFT2", IDOK},           {MB_OK, "BACK", IDOK},
        {MB_OKCANCEL, "SOFT1", IDOK},     {MB_OKCANCEL, "ACTION", IDOK},
        {MB_OKCANCEL, "SOFT2", IDCANCEL}, {MB_OKCANCEL, "BACK", IDCANCEL},
    };
    for (const Case& c : cases) {
        // Keeps the answer of the previous case from passing for this one.
        boxResult = -1;
        PostMessageW(mainWindow, kRaise, c.type | MB_ICONINFORMATION, 0);
        ASSERT_TRUE(driver.WaitIdle()) << driver.Error();
        json dump = Dump();
        ASSERT_FALSE(dump["messagebox"].is_null()) << c.key;
        EXPECT_EQ(dump["windows"][0]["enabled"], false) << "the owner is disabled";
        // Keys without a meaning for the box leave it up.
        ASSERT_TRUE(driver.Key("DOWN"));
        ASSERT_TRUE(driver.Key("7"));
        EXPECT_EQ(boxResult, -1);
        ASSERT_TRUE(driver.Key(c.key)) << driver.Error();
        // Read without waiting, so driver.Key must not return before the UI thread has stored the
        // answer.
        EXPECT_EQ(boxResult, c.answer) << c.type << " " << c.key;
        EXPECT_TRUE(Dump()["messagebox"].is_null());
        EXPECT_EQ(Dump()["windows"][0]["enabled"], true);
    }
    // No key pressed for a box, nor its release, reached the window behind it.
    EXPECT_EQ(MessageLog::Take(), Lines{});
    // With the box gone the same log does show a key, so the empty log above was not due to the
    // filter. 0x39 is the character 9.
    ASSERT_TRUE(driver.Key("9"));
    EXPECT_EQ(MessageLog::Take(),
              (Lines{"main: WM_KEYDOWN 0x39", "main: WM_CHAR 0x39", "main: WM_KEYUP 0x39"}));
}

TEST_F(DeviceMessageBox, TheOwnerLosesTheActivationAndGetsItBackWithItsFocus) {
    // The filter from SetUp passes only key messages and would hide all of these.
    MessageLog::Only({WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_ENABLE});
    PostMessageW(mainWindow, kRaise, MB_OK, 0);
    ASSERT_TRUE(driver.WaitIdle());
    // The owner loses the focus first, is then disabled and last made inactive.
    EXPECT_EQ(MessageLog::Take(), (Lines{"main: WM_KILLFOCUS (none)", "main: WM_ENABLE 0",
                                         "main: WM_ACTIVATE WA_INACTIVE (none)"}));
    // The top-level caption stays that of the window behind; the box's own caption is found under
    // "messagebox".
    EXPECT_EQ(Dump()["caption"], "Main");
    ASSERT_TRUE(driver.Key("ACTION"));
    // Enabling comes first on the way back, because a disabled window cannot take the focus.
    EXPECT_EQ(MessageLog::Take(), (Lines{"main: WM_ENABLE 1", "main: WM_ACTIVATE WA_ACTIVE (none)",
                                         "main: WM_SETFOCUS (none)"}));

    // A dialog takes back the control that had its focus.
    PostMessageW(mainWindow, kRaiseInDialog, 0, 0);
    ASSERT_TRUE(driver.WaitIdle());
    // Drops what opening the dialog and its box logged, leaving only what the answer causes.
    MessageLog::Clear();
    ASSERT_TRUE(driver.Key("SOFT1"));
    Lines lines = MessageLog::Take();
    // Guards the iterator arithmetic below. Only the first three lines are compared, since the
    // dialog closes right after its box and may log more.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3),
              (Lines{"screen: WM_ENABLE 1", "screen: WM_ACTIVATE WA_ACTIVE (none)",
                     "edit: WM_SETFOCUS (none)"}));
}

TEST_F(DeviceMessageBox, DumpAndScreenShowTheBox) {
    PostMessageW(mainWindow, kRaise, MB_OKCANCEL | MB_ICONINFORMATION, 0);
    ASSERT_TRUE(driver.WaitIdle()) << driver.Error();
    // The whole object is compared, so a missing or an additional field fails too.
    EXPECT_EQ(Dump()["messagebox"],
              json({{"caption", "Compose SMS"},
                    {"text", "Are you sure you want to permanently delete this message?"},
                    {"icon", "information"},
                    {"buttons", {"OK", "Cancel"}}}));
    // An empty string means that the picture matches the golden image.
    EXPECT_EQ(vt_test::CompareWithGolden(handset::screen::Compose(), "message_box.png"), "");
    // Lets the UI thread out of MessageBoxW before the fixture is torn down.
    ASSERT_TRUE(driver.Key("SOFT2"));
}

TEST_F(DeviceMessageBox, ABoxOnASecondThreadTakesTheKeysWhileTheUiThreadKeepsWorking) {
    std::atomic<int> loaderAnswer{-1};
    std::thread loader([&] {
        loaderAnswer =
            MessageBoxW(nullptr, u"Failed to read the SIM", u"Warning", MB_OK | MB_ICONWARNING);
    });
    ASSERT_TRUE(WaitForBox("Failed to read the SIM")) << driver.Error();
    json dump = Dump();
    ASSERT_FALSE(dump["messagebox"].is_null());
    EXPECT_EQ(dump["messagebox"]["icon"], "warning");
    EXPECT_EQ(dump["messagebox"]["buttons"], json({"OK"}));
    EXPECT_EQ(dump["windows"][0]["enabled"], true) << "a box without owner disables nothing";

    // The box blocks only the loader thread, so the main window still handles this message and the
    // new caption appears in the dump.
    PostMessageW(mainWindow, kRename, 0, 0);
    ASSERT_TRUE(driver.WaitIdle()) << driver.Error();
    EXPECT_EQ(Dump()["caption"], "Renamed meanwhile");
    // UP means nothing to the box: it neither answers it nor, as the empty log below shows, falls
    // through to the window.
    ASSERT_TRUE(driver.Key("UP"));
    EXPECT_EQ(loaderAnswer, -1);

    ASSERT_TRUE(driver.Key("ACTION"));
    // The answer is stored after MessageBoxW returns on the loader thread, so it is read only
    // after the join.
    loader.join();
    EXPECT_EQ(loaderAnswer, IDOK);
    EXPECT_EQ(MessageLog::Take(), Lines{});
    EXPECT_TRUE(Dump()["messagebox"].is_null());
}

TEST_F(DeviceMessageBox, TheNewestBoxTakesTheKeysFirst) {
    PostMessageW(mainWindow, kRaise, MB_OKCANCEL, 0);
    // The first box must be up before the second is raised, or it would be open which of them is
    // the newest.
    ASSERT_TRUE(driver.WaitIdle());
    std::atomic<int> loaderAnswer{-1};
    std::thread loader(
        [&] { loaderAnswer = MessageBoxW(nullptr, u"Second", u"Warning", MB_OKCANCEL); });
    ASSERT_TRUE(WaitForBox("Second")) << driver.Error();
    EXPECT_EQ(Dump()["messagebox"]["icon"], "none");
    // Cancels the second box only; the first still has no answer and moves back to the front of
    // the dump.
    ASSERT_TRUE(driver.Key("BACK"));
    loader.join();
    EXPECT_EQ(loaderAnswer, IDCANCEL);
    EXPECT_EQ(boxResult, -1);
    EXPECT_EQ(Dump()["messagebox"]["caption"], "Compose SMS");
    ASSERT_TRUE(driver.Key("SOFT1"));
    EXPECT_EQ(boxResult, IDOK);
}

TEST(DeviceMessageBoxAnswering, UnsupportedTypesFailAndAutoAnswerRecordsInstead) {
    // A type without support returns 0 instead of showing a box. Automatic answers are still off
    // here, so this call is not among the two recorded below.
    EXPECT_EQ(MessageBoxW(nullptr, u"?", u"Question", MB_YESNO), 0);
    handset::user::AutoAnswerMessageBoxes(true, IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, u"Sure?", u"Compose SMS", MB_OKCANCEL | MB_ICONINFORMATION),
              IDCANCEL);
    // MB_OK is 0, so the icon flag alone asks for a box with just OK. IDCANCEL is not a possible
    // answer there, and the result is IDOK.
    EXPECT_EQ(MessageBoxW(nullptr, u"Done", u"Error Msg", MB_ICONWARNING), IDOK);
    auto recorded = handset::user::RecordedMessageBoxes();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].caption, u"Compose SMS");
    EXPECT_EQ(recorded[1].text, u"Done");
    EXPECT_EQ(recorded[1].type, static_cast<unsigned>(MB_ICONWARNING));
    EXPECT_FALSE(recorded[1].owned);
    handset::user::ClearRecordedMessageBoxes();
    EXPECT_TRUE(handset::user::RecordedMessageBoxes().empty());
}

} // namespace
