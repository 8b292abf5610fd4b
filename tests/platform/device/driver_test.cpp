// The headless driver: typing, keys that cannot be pressed, waiting for idle and what it
// reports, the clock, and ending a run.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <nlohmann/json.hpp>

#include "../user/dialog_templates.h"
#include "../user/message_log.h"
#include "device_test_support.h"
#include "handset/driver.h"

using nlohmann::json;
using vt_test::MessageLog;

namespace {

using Lines = std::vector<std::string>;

// Both flags are set on the program's thread and read on the test's thread, hence atomic.
std::atomic<bool> destroyed{false};
std::atomic<bool> loopEnded{false};

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MessageLog::Record(hwnd, msg, wParam, lParam);
    // Tells an orderly shutdown, which destroys the window, from a power-off, which ends the loop
    // and leaves this message out.
    if (msg == WM_DESTROY) {
        destroyed = true;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

int WINAPI MainWinMain(HINSTANCE module, HINSTANCE, LPWSTR, int) {
    MessageLog::NameNext("main");
    int code = vt_test::RunMainWindow(module, MainProc);
    // Reached only when the message loop has returned, so the flag shows that the program really
    // came out of its loop.
    loopEnded = true;
    return code;
}

// Answers WM_PAINT without painting, so that it never stops needing it.
LRESULT CALLBACK NeverPaintedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Neither BeginPaint nor DefWindowProcW is called for WM_PAINT, so the update region stays
    // invalid.
    return msg == WM_PAINT ? 0 : DefWindowProcW(hwnd, msg, wParam, lParam);
}

int WINAPI NeverPaintedWinMain(HINSTANCE module, HINSTANCE, LPWSTR, int) {
    return vt_test::RunMainWindow(module, NeverPaintedProc);
}

// Waits for messages like any idle program but has no window, so it can be started and yet there
// is nothing that could take a key.
int WINAPI WindowlessWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        DispatchMessageW(&msg);
    }
    return 0;
}

TEST(DeviceDriver, TypedTextArrivesAsCharactersAtTheFocusedWindow) {
    handset::Driver driver(vt_test::FreshDeviceRoot());
    ASSERT_TRUE(driver.Start(MainWinMain)) << driver.Error();
    MessageLog::Only({WM_KEYDOWN, WM_KEYUP, WM_CHAR});
    MessageLog::Clear();
    // Typing gives WM_CHAR without key messages, one for each UTF-16 unit. The emoji U+1F600 lies
    // above 0xFFFF and so arrives as the surrogate pair 0xD83D, 0xDE00.
    ASSERT_TRUE(driver.Type("a\xc3\xa9\xf0\x9f\x98\x80")) << driver.Error(); // a, é, an emoji
    EXPECT_EQ(MessageLog::Take(), (Lines{"main: WM_CHAR 0x61", "main: WM_CHAR 0xe9",
                                         "main: WM_CHAR 0xd83d", "main: WM_CHAR 0xde00"}));
    // The byte 0xFF occurs nowhere in valid UTF-8.
    EXPECT_FALSE(driver.Type("\xff"));
    EXPECT_NE(driver.Error().find("UTF-8"), std::string::npos);
    // A keypad key, unlike typed text, gives key-down, character and key-up. "#" is VK_F9, 0x78,
    // with the character 0x23.
    ASSERT_TRUE(driver.Key("#", 2));
    EXPECT_EQ(MessageLog::Take(),
              (Lines{"main: WM_KEYDOWN 0x78", "main: WM_CHAR 0x23", "main: WM_KEYUP 0x78",
                     "main: WM_KEYDOWN 0x78", "main: WM_CHAR 0x23", "main: WM_KEYUP 0x78"}));
}

// Names must match exactly: lower case, a number of two digits and the empty name all give no key.
TEST(DeviceDriver, KeyNamesOfTheKeypad) {
    struct Case {
        const char* name;
        std::optional<UINT> vk;
    } cases[] = {
        {"UP", VK_UP},
        {"DOWN", VK_DOWN},
        {"LEFT", VK_LEFT},
        {"RIGHT", VK_RIGHT},
        {"ACTION", VK_RETURN},
        {"BACK", VK_ESCAPE},
        {"SOFT1", VK_F1},
        {"SOFT2", VK_F2},
        {"0", '0'},
        {"9", '9'},
        {"*", VK_F8},
        {"#", VK_F9},
        {"up", {}},
        {"10", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handset::KeyFromName(c.name), c.vk) << c.name;
    }
}

TEST(DeviceDriver, KeysThatCannotBePressedAreErrors) {
    handset::Driver driver(vt_test::FreshDeviceRoot());
    ASSERT_TRUE(driver.Start(WindowlessWinMain)) << driver.Error();
    // An unknown name is reported as such even though this program has no window either, so the
    // two errors can be told apart.
    EXPECT_FALSE(driver.Key("SOFT3"));
    EXPECT_NE(driver.Error().find("unknown key"), std::string::npos);
    EXPECT_FALSE(driver.Key("UP"));
    EXPECT_NE(driver.Error().find("no window takes keypad input"), std::string::npos);
}

TEST(DeviceDriver, WaitingForIdleReportsWhatIsStillBusy) {
    handset::Driver driver(vt_test::FreshDeviceRoot());
    // This program never becomes idle, so Start gives up after 300 ms. It is still running then,
    // and Finish has to power it off.
    EXPECT_FALSE(driver.Start(NeverPaintedWinMain, SW_SHOW, std::chrono::milliseconds(300)));
    EXPECT_NE(driver.Error().find("needs painting"), std::string::npos) << driver.Error();
    EXPECT_NE(driver.Error().find("Main"), std::string::npos) << driver.Error();
    EXPECT_EQ(driver.Finish(), handset::Driver::kPoweredOff);
}

// A worker that the program starts: it works until released, then shows a box without
// owner and ends once the box is closed.
std::mutex workerGate;
std::condition_variable workerReleased;
// Guarded by workerGate. The worker waits for this flag and not just for the notification, so a
// release that comes before the wait is not lost and a spurious wake-up does not let it through.
bool releaseWorker = false;
std::atomic<bool> workerEnded{false};

DWORD WINAPI Worker(LPVOID) {
    {
        // The inner block gives up the mutex before the message box, which blocks until someone
        // closes it.
        std::unique_lock guard(workerGate);
        workerReleased.wait(guard, [] { return releaseWorker; });
    }
    MessageBoxW(nullptr, u"Worker done", u"Worker", MB_OK);
    workerEnded = true;
    return 0;
}

int WINAPI WorkerWinMain(HINSTANCE module, HINSTANCE, LPWSTR, int) {
    return vt_test::RunMainWindow(module, MainProc, [](HWND) {
        HANDLE thread = CreateThread(nullptr, 0, Worker, nullptr, 0, nullptr);
        // Closes only the handle; the thread runs on.
        CloseHandle(thread);
    });
}

TEST(DeviceDriver, AProgramThreadKeepsTheHandsetBusyUntilItWaitsForAMessageOrEnds) {
    handset::Driver driver(vt_test::FreshDeviceRoot());
    // The worker is blocked on the condition variable and not in a message wait, so the handset
    // counts as busy although the main window's loop has nothing to do.
    EXPECT_FALSE(driver.Start(WorkerWinMain, SW_SHOW, std::chrono::milliseconds(200)));
    EXPECT_NE(driver.Error().find("running, not waiting for a message"), std::string::npos)
        << driver.Error();
    {
        // The flag changes under the mutex, so the worker either sees it before it waits or is
        // already waiting when it is notified.
        std::lock_guard guard(workerGate);
        releaseWorker = true;
        workerReleased.notify_all();
    }
    // Idle only once the worker waits in its box's loop: the box is up every time.
    ASSERT_TRUE(driver.WaitIdle()) << driver.Error();
    EXPECT_NE(driver.Dump().find("\"Worker done\""), std::string::npos) << driver.Dump();
    ASSERT_TRUE(driver.Key("ACTION")) << driver.Error();
    // Key returns only when the handset is idle again. After the box closes the worker no longer
    // waits for a message, so it must have ended by then.
    EXPECT_TRUE(workerEnded);
    EXPECT_EQ(driver.Dump().find("Worker done"), std::string::npos);
    EXPECT_EQ(driver.Finish(), handset::Driver::kPoweredOff);
}

TEST(DeviceDriver, PowerOffEndsTheLoopWithoutAnOrderlyShutdown) {
    handset::Driver driver(vt_test::FreshDeviceRoot());
    ASSERT_TRUE(driver.Start(MainWinMain)) << driver.Error();
    // Nothing posts WM_QUIT to this program, so the 50 ms run out and the driver ends it.
    EXPECT_EQ(driver.Finish(std::chrono::milliseconds(50)), handset::Driver::kPoweredOff);
    EXPECT_TRUE(loopEnded);
    EXPECT_FALSE(destroyed);
    EXPECT_FALSE(driver.Running());
    EXPECT_FALSE(driver.Key("UP"));
}

const std::vector<uint16_t> kTemplate = vt_test::DialogTemplate(0x800000C0, u"Screen");

INT_PTR CALLBACK BoxingDialogProc(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        // Posted and not handled at once, so that the box opens from the dialog's own loop after
        // initialisation. Three loops are then nested: the main window's, the dialog's and the
        // box's.
        PostMessageW(dialog, WM_APP, 0, 0);
        return TRUE;
    }
    if (msg == WM_APP) {
        MessageBoxW(dialog, u"Waiting", u"Box", MB_OKCANCEL);
        return TRUE;
    }
    return FALSE;
}

// Opens the dialog on WM_APP and leaves the rest to MainProc, so WM_DESTROY still sets
// `destroyed`.
LRESULT CALLBACK DialogOpeningProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP) {
        DialogBoxIndirectParamW(nullptr, vt_test::AsTemplate(kTemplate), hwnd, BoxingDialogProc, 0);
        return 0;
    }
    return MainProc(hwnd, msg, wParam, lParam);
}

int WINAPI DialogWinMain(HINSTANCE module, HINSTANCE, LPWSTR, int) {
    int code = vt_test::RunMainWindow(module, DialogOpeningProc,
                                      [](HWND main) { PostMessageW(main, WM_APP, 0, 0); });
    loopEnded = true;
    return code;
}

TEST(DeviceDriver, PowerOffEndsNestedDialogsAndBoxesToo) {
    handset::Driver driver(vt_test::FreshDeviceRoot());
    ASSERT_TRUE(driver.Start(DialogWinMain)) << driver.Error();
    // Makes sure the innermost loop is running; otherwise the power-off would have fewer levels to
    // end.
    ASSERT_NE(driver.Dump().find("\"Waiting\""), std::string::npos);
    EXPECT_EQ(driver.Finish(), handset::Driver::kPoweredOff);
    // Set after RunMainWindow returns, which needs the box, the dialog and the main loop to have
    // come back in turn.
    EXPECT_TRUE(loopEnded);
    EXPECT_FALSE(destroyed);
}

// The box has no owner and the program no window of its own, so the box alone decides whether
// anything is shown.
int WINAPI BoxOnlyWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    return MessageBoxW(nullptr, u"Alone", u"Box", MB_OK);
}

// What a started program shows, known without the dump, agrees with the dump.
struct ShowsCase {
    const char* name;
    int(WINAPI* winMain)(HINSTANCE, HINSTANCE, LPWSTR, int);
    bool shows;
};

class DeviceDriverShows : public testing::TestWithParam<ShowsCase> {};

TEST_P(DeviceDriverShows, ShowsSomethingAgreesWithTheDump) {
    handset::Driver driver(vt_test::FreshDeviceRoot());
    // The driver can be asked before Start and then answers false.
    EXPECT_FALSE(driver.ShowsSomething()) << "before the program ran";
    ASSERT_TRUE(driver.Start(GetParam().winMain)) << driver.Error();
    EXPECT_EQ(driver.ShowsSomething(), GetParam().shows);
    json dump = json::parse(driver.Dump());
    // The dump keeps a message box apart from the list of windows, so either one counts as
    // something shown.
    EXPECT_EQ(!dump["windows"].empty() || !dump["messagebox"].is_null(), GetParam().shows) << dump;
    driver.Finish();
}

INSTANTIATE_TEST_SUITE_P(Programs, DeviceDriverShows,
                         testing::Values(ShowsCase{"Windowless", WindowlessWinMain, false},
                                         ShowsCase{"MainWindow", MainWinMain, true},
                                         ShowsCase{"MessageBoxAlone", BoxOnlyWinMain, true}),
                         [](const testing::TestParamInfo<ShowsCase>& info) {
                             // Becomes part of the test's name, so it may hold only letters,
                             // digits and underscores and must differ for each case.
                             return std::string(info.param.name);
                         });

TEST(DeviceDriver, TheClockIsSetFromAnIsoTime) {
    handset::Driver driver(vt_test::FreshDeviceRoot());
    // Works without a started program. The time is UTC, so it is read back with GetSystemTime and
    // not as local time.
    ASSERT_TRUE(driver.SetClock("2004-04-05T09:07:03Z")) << driver.Error();
    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_EQ(now.wYear, 2004);
    EXPECT_EQ(now.wMonth, 4);
    EXPECT_EQ(now.wDay, 5);
    EXPECT_EQ(now.wHour, 9);
    // Text that is not an ISO time is refused.
    EXPECT_FALSE(driver.SetClock("yesterday"));
}

} // namespace
