// The window system's extension points as the shell and the controls use them: key
// filters, screen painters, dump extensions and dump sections.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../user/message_log.h"
#include "device_test_support.h"
#include "handset/driver.h"
#include "handset/screen.h"
#include "handset/window_hooks.h"

using nlohmann::json;
using vt_test::MessageLog;

namespace {

using Lines = std::vector<std::string>;

// Each device test here starts a simulated handset with one message-logging window, adds hooks to
// the window system from the test thread, and then reads their effect from the key log, the
// composed screen or the JSON dump. HookedWinMain stores the window's handle during start-up, so
// it may be read only after SetUp has started the driver. The hooks compare the handle they are
// given with this one, which shows in the results whether they were passed the foreground window.
HWND mainWindow;

int WINAPI HookedWinMain(HINSTANCE module, HINSTANCE, LPWSTR, int) {
    // The name goes to the next window created, so it has to be set before RunMainWindow; the
    // expected log lines begin with it.
    MessageLog::NameNext("main");
    return vt_test::RunMainWindow(module, vt_test::LoggingWindowProc,
                                  [](HWND main) { mainWindow = main; });
}

class DeviceHooks : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(driver.Start(HookedWinMain)) << driver.Error(); }
    handset::Driver driver{vt_test::FreshDeviceRoot()};
};

TEST_F(DeviceHooks, KeyFiltersRunNewestFirstAndConsumedKeysReachNoWindow) {
    std::vector<std::string> seen;
    handset::user::AddKeyFilter([&](HWND foreground, UINT vk, bool down) {
        seen.push_back("older " + std::to_string(vk) + (down ? " down" : " up") +
                       (foreground == mainWindow ? " main" : " ?"));
        return false;
    });
    int newer = handset::user::AddKeyFilter([&](HWND, UINT vk, bool down) {
        seen.push_back("newer " + std::to_string(vk) + (down ? " down" : " up"));
        // Returning true consumes the key. VK_F1 is 112, so for SOFT1 neither the older filter nor
        // the window sees the press or the release, while LEFT (37) passes both filters and
        // reaches the window.
        return vk == VK_F1;
    });
    // Leaves out all but key messages and drops what start-up logged, so the exact comparisons
    // below hold.
    MessageLog::Only({WM_KEYDOWN, WM_KEYUP});
    MessageLog::Clear();
    ASSERT_TRUE(driver.Key("SOFT1"));
    ASSERT_TRUE(driver.Key("LEFT"));
    EXPECT_EQ(seen,
              (std::vector<std::string>{"newer 112 down", "newer 112 up", "newer 37 down",
                                        "older 37 down main", "newer 37 up", "older 37 up main"}));
    EXPECT_EQ(MessageLog::Take(), (Lines{"main: WM_KEYDOWN 0x25", "main: WM_KEYUP 0x25"}));
    // The number returned by AddKeyFilter names the filter to remove. With it gone nothing
    // consumes SOFT1, and the key reaches the older filter and then the window as 0x70, which is
    // 112.
    handset::user::RemoveKeyFilter(newer);
    seen.clear();
    ASSERT_TRUE(driver.Key("SOFT1"));
    EXPECT_EQ(seen, (std::vector<std::string>{"older 112 down main", "older 112 up main"}));
    EXPECT_EQ(MessageLog::Take(), (Lines{"main: WM_KEYDOWN 0x70", "main: WM_KEYUP 0x70"}));
}

// FillRect leaves out the right and bottom edges, so RECT{2, 3, 6, 5} covers 4 x 2 pixels.
void FillScreen(HDC dc, RECT rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

TEST_F(DeviceHooks, PaintersDrawOverTheWindowsInLayerOrderAndBoxesOverThem) {
    const uint64_t before = handset::screen::Generation();
    // Added before the soft keys and still expected above them where the two rectangles overlap,
    // as at (60, 205): the layer decides, not the order of registration.
    handset::user::AddScreenPainter(handset::user::Layer::Menu, [](HDC dc, HWND) {
        FillScreen(dc, RECT{50, 100, 100, 210}, RGB(255, 0, 0));
    });
    handset::user::AddScreenPainter(handset::user::Layer::SoftKeys, [](HDC dc, HWND foreground) {
        // Black would mean that the painter was handed another window, so the green pixel checked
        // below also proves the argument.
        FillScreen(dc, RECT{0, 200, 176, 220},
                   foreground == mainWindow ? RGB(0, 255, 0) : RGB(0, 0, 0));
    });
    EXPECT_GT(handset::screen::Generation(), before);
    handset::gdi::Surface screen = handset::screen::Compose();
    EXPECT_EQ(screen.At(10, 210), 0x00FF00u);  // soft keys
    // Surface pixels hold red in the high byte, unlike a COLORREF, where RGB(255, 0, 0) is
    // 0x0000FF.
    EXPECT_EQ(screen.At(60, 205), 0xFF0000u);  // the menu over the soft keys
    EXPECT_EQ(screen.At(60, 120), 0xFF0000u);  // and over the window
    EXPECT_EQ(screen.At(120, 120), 0xFFFFFFu); // the window

    // MessageBoxW blocks its caller until the box is answered, so it needs a thread of its own.
    std::thread box([] { MessageBoxW(nullptr, u"Over everything", u"Box", MB_OK); });
    // The box appears at some moment after the thread starts; this polls for up to 500 sleeps of
    // 10 ms.
    for (int i = 0; i < 500 && json::parse(driver.Dump())["messagebox"].is_null(); ++i) {
        Sleep(10);
    }
    screen = handset::screen::Compose();
    EXPECT_NE(screen.At(10, 210), 0x00FF00u); // the box's own soft keys
    // Answers the box; without it the join would wait forever.
    ASSERT_TRUE(driver.Key("SOFT1"));
    box.join();
}

TEST_F(DeviceHooks, DumpExtensionsAndSectionsFillInTheDump) {
    handset::user::AddDumpExtension(u"MAIN", [](HWND hwnd, json& object) {
        object["strings"] = {"first", "second"};
        object["cursel"] = hwnd == mainWindow ? 1 : -1;
    });
    // A section writes to the top level of the dump, an extension to the object of the single
    // window it is called for.
    handset::user::AddDumpSection([](HWND foreground, json& dump) {
        dump["softkeys"] = {{{"text", "New"}, {"enabled", foreground == mainWindow}}};
    });
    SetWindowTextW(mainWindow, u"R\u00e9ponse");
    json dump = json::parse(driver.Dump());
    // The dump is UTF-8, so the one UTF-16 unit 00E9 comes back as the two bytes C3 A9.
    EXPECT_EQ(dump["caption"], "R\xc3\xa9ponse");
    EXPECT_EQ(dump["softkeys"], json({{{"text", "New"}, {"enabled", true}}}));
    EXPECT_EQ(dump["windows"][0]["strings"], json({"first", "second"}));
    EXPECT_EQ(dump["windows"][0]["cursel"], 1);
}

TEST_F(DeviceHooks, ReleasingADcShowsWhatItDrewAndADcThatOnlyMeasuredChangesNothing) {
    // A paint still pending from start-up could change the pixels or the generation between the
    // two readings.
    ASSERT_TRUE(driver.WaitIdle());
    const handset::gdi::Surface before = handset::screen::Compose();
    uint64_t generation = handset::screen::Generation();
    HDC dc = GetDC(mainWindow);
    SIZE size{};
    GetTextExtentPoint32W(dc, u"measured", 8, &size);
    ReleaseDC(mainWindow, dc);
    EXPECT_EQ(handset::screen::Generation(), generation);
    EXPECT_GT(size.cx, 0);

    // Two spots far apart, then one pixel: the copy for the screen holds all three and
    // leaves what lies between them.
    dc = GetDC(mainWindow);
    FillScreen(dc, RECT{2, 3, 6, 5}, RGB(255, 0, 0));
    FillScreen(dc, RECT{150, 160, 152, 170}, RGB(0, 0, 255));
    SetPixel(dc, 80, 90, RGB(0, 255, 0));
    ReleaseDC(mainWindow, dc);
    EXPECT_GT(handset::screen::Generation(), generation);
    const handset::gdi::Surface after = handset::screen::Compose();
    POINT client{0, 0};
    // The drawing used client coordinates and the composed surface uses screen coordinates, so the
    // window's client origin is added to each point.
    ClientToScreen(mainWindow, &client);
    EXPECT_EQ(after.At(client.x + 2, client.y + 3), 0xFF0000u);
    EXPECT_EQ(after.At(client.x + 5, client.y + 4), 0xFF0000u);
    EXPECT_EQ(after.At(client.x + 151, client.y + 169), 0x0000FFu);
    EXPECT_EQ(after.At(client.x + 80, client.y + 90), 0x00FF00u);
    long changed = 0;
    for (size_t i = 0; i < after.pixels.size(); ++i) {
        changed += after.pixels[i] != before.pixels[i] ? 1 : 0;
    }
    // 8 and 20 pixels for the two rectangles and 1 for SetPixel make 29; a copy of the box around
    // all three that also altered the pixels between them would give more.
    EXPECT_EQ(changed, 4 * 2 + 2 * 10 + 1);
}

TEST_F(DeviceHooks, InvalidatingTheScreenCountsAsAChange) {
    const uint64_t before = handset::screen::Generation();
    handset::user::InvalidateScreen();
    EXPECT_GT(handset::screen::Generation(), before);
}

} // namespace
