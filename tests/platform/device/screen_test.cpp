// The kept screen: after windows paint, composing only what they painted shows the very
// pixels that composing everything again shows, with windows over one another, over the
// bars and past the screen's edges, painters' layers and a message box over them.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "device_test_support.h"
#include "handset/driver.h"
#include "handset/screen.h"
#include "handset/window_hooks.h"

namespace {

// Paints into a main window and a popup that overlaps it, and after each step compares the kept
// composition with one made from nothing. Check does this for every step and also compares with
// the picture left by the step before, so the steps of a test build on one another and their order
// matters. ScreenWinMain stores both handles during start-up. The atomic flag turns the painters
// on in SetUp and off in TearDown.
HWND mainWindow;
HWND popup;
std::atomic<bool> painting{false}; // the painters draw only for these tests

int WINAPI ScreenWinMain(HINSTANCE module, HINSTANCE, LPWSTR, int) {
    // The main window owns the popup, which keeps the popup above it; the steps that paint
    // underneath depend on that.
    return vt_test::RunMainWindow(module, DefWindowProcW, [](HWND main) {
        mainWindow = main;
        // Over the caption and the soft-key bar, and past the right edge of the screen.
        popup = CreateWindowExW(0, u"Main", u"Popup", WS_POPUP | WS_VISIBLE, 120, 10, 80, 200,
                                main, nullptr, nullptr, nullptr);
    });
}

// Paints at once, outside WM_PAINT, in the window's client coordinates. Releasing the DC is what
// brings the drawing to the screen.
void Fill(HWND window, RECT rect, COLORREF color) {
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

// Counts differing pixels. Surfaces of different size give -1, which fails a comparison with 0 and
// is not counted as a change either.
long Differing(const handset::gdi::Surface& a, const handset::gdi::Surface& b) {
    if (a.width != b.width || a.height != b.height) {
        return -1;
    }
    long count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        count += a.pixels[i] != b.pixels[i] ? 1 : 0;
    }
    return count;
}

class ScreenComposition : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(driver.Start(ScreenWinMain)) << driver.Error();
        // The static makes this run once per process. Nothing here removes a painter, so adding
        // them for each test would pile them up; they capture nothing from the fixture and can
        // outlive it.
        static const bool added = [] {
            handset::user::AddScreenPainter(handset::user::Layer::SoftKeys, [](HDC dc, HWND) {
                if (painting) {
                    RECT bar{0, 200, 176, 220};
                    FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
                }
            });
            // A menu over both windows and the bar, with a text in it.
            handset::user::AddScreenPainter(handset::user::Layer::Menu, [](HDC dc, HWND) {
                if (painting) {
                    RECT menu{40, 120, 140, 210};
                    FillRect(dc, &menu, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
                    // Keeps the text's background from being filled over the menu's grey.
                    SetBkMode(dc, TRANSPARENT);
                    DrawTextW(dc, u"Menu item", -1, &menu, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                }
            });
            return true;
        }();
        (void)added;
        painting = true;
        // The flag changes what the painters draw without the window system noticing, so the kept
        // screen has to be declared stale by hand, here and in TearDown.
        handset::user::InvalidateScreen();
        ASSERT_TRUE(driver.WaitIdle());
        // The picture that the first step is compared with.
        shown = handset::screen::Compose();
    }
    void TearDown() override {
        painting = false;
        handset::user::InvalidateScreen();
    }

    // Runs `step`, then composes: the screen must show what composing everything shows,
    // and differ from before exactly when `changes`.
    void Check(const char* what, const std::function<void()>& step, bool changes) {
        SCOPED_TRACE(what);
        step();
        // A failed ASSERT leaves only Check, not the test, and the following steps still run
        // against the older picture.
        ASSERT_TRUE(driver.WaitIdle());
        const handset::gdi::Surface now = handset::screen::Compose();
        EXPECT_EQ(Differing(now, handset::screen::ComposeEverything()), 0);
        EXPECT_EQ(Differing(now, shown) > 0, changes);
        shown = now;
    }

    handset::Driver driver{vt_test::FreshDeviceRoot()};
    handset::gdi::Surface shown;
};

TEST_F(ScreenComposition, WhatWindowsPaintShowsAsComposingEverythingShowsIt) {
    ASSERT_NE(popup, nullptr);
    Check("a spot in the main window, clear of everything",
          [] { Fill(mainWindow, RECT{10, 10, 30, 30}, RGB(0, 0, 255)); }, true);
    Check("a band across the main window, partly under the popup and the menu",
          [] { Fill(mainWindow, RECT{0, 90, 176, 160}, RGB(0, 160, 0)); }, true);
    Check("all of the popup: over the caption, the bar and past the edge",
          [] { Fill(popup, RECT{0, 0, 80, 200}, RGB(200, 0, 0)); }, true);
    // The popup covers screen x 120 to 200 and y 10 to 210, so nothing of this spot may show.
    Check("a spot of the main window wholly under the popup",
          [] { Fill(mainWindow, RECT{130, 20, 150, 40}, RGB(0, 0, 0)); }, false);
    Check("spots far apart, more than are kept apart, and two touching", [] {
        // Twelve squares of 3 x 3, each 10 pixels to the right of and 14 below the last, so none
        // touch.
        for (int i = 0; i < 12; ++i) {
            Fill(mainWindow, RECT{i * 10, i * 14, i * 10 + 3, i * 14 + 3}, RGB(i * 20, 0, 99));
        }
        // These two meet at x = 10 for the five rows from 155 to 160.
        Fill(popup, RECT{0, 150, 10, 160}, RGB(0, 99, 0));
        Fill(popup, RECT{10, 155, 20, 165}, RGB(0, 99, 99));
    }, true);
    Check("the popup hidden", [] { ShowWindow(popup, SW_HIDE); }, true);
    // The window still accepts drawing while hidden, but none of it may reach the screen.
    Check("the hidden popup painting",
          [] { Fill(popup, RECT{0, 0, 80, 200}, RGB(255, 255, 0)); }, false);
    Check("the popup moved and shown again", [] {
        // Moved while hidden, so its old and new places are never on the screen together. It now
        // covers x 0 to 100 and y 150 to 190, partly inside the band painted next.
        SetWindowPos(popup, nullptr, 0, 150, 100, 40, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(popup, SW_SHOWNA);
    }, true);
    Check("the main window painting around the moved popup",
          [] { Fill(mainWindow, RECT{0, 100, 176, 180}, RGB(90, 90, 200)); }, true);
}

TEST_F(ScreenComposition, WhatAWindowPaintsUnderAMessageBoxStaysUnderIt) {
    std::thread box([] { MessageBoxW(nullptr, u"Over everything", u"Box", MB_OK); });
    for (int i = 0; i < 500 && nlohmann::json::parse(driver.Dump())["messagebox"].is_null();
         ++i) {
        Sleep(10);
    }
    // The step is empty because the change is the box itself, which came up after SetUp took its
    // picture.
    Check("the box up", [] {}, true);
    Check("the main window painting under the box and beside it",
          [] { Fill(mainWindow, RECT{0, 0, 176, 180}, RGB(0, 120, 120)); }, true);
    ASSERT_TRUE(driver.Key("SOFT1"));
    // Joining first makes sure that MessageBoxW has returned before the screen is composed without
    // the box.
    box.join();
    // What was painted under the box must now appear, although it was covered at the time.
    Check("the box gone", [] {}, true);
}

} // namespace
