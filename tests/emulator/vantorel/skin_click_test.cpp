// The drawn handset with the mouse: a click on each drawn key, given to the window as
// SDL's own events, reaches the handset as that key; a click beside the keys does
// nothing. The window module is loaded as `vantorel` loads it; SDL's dummy video driver
// stands in for a display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <mutex>
#include <thread>
#include <vector>

#include "handset_skin.h"
#include "session.h"
#include "window_host.h"
#include "window_loader.h"

namespace {

// Used both to open the window and to turn layout positions into click positions. The two must
// agree, or the clicks miss their keys.
constexpr int kScale = 2;

// Guards the recorded keys, which the window procedure adds while the clicking thread polls them.
std::mutex recordedMutex;
std::vector<UINT> recorded;

// Returns a copy, so the caller can compare it without holding the lock.
std::vector<UINT> Recorded() {
    std::lock_guard<std::mutex> lock(recordedMutex);
    return recorded;
}

LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only the press is noted, so a click that sends a press and a release counts once.
    if (msg == WM_KEYDOWN) {
        std::lock_guard<std::mutex> lock(recordedMutex);
        recorded.push_back(static_cast<UINT>(wParam));
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A program that only notes the keys it gets.
int RecorderMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = RecorderProc;
    windowClass.lpszClassName = u"Recorder";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, u"Recorder", u"Keys", WS_VISIBLE, 0, 20, 176, 180, nullptr,
                                  nullptr, nullptr, nullptr);
    // Key messages go to the window with the focus, so the recorder takes it before its loop
    // starts.
    SetFocus(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

// Takes window pixels, already scaled. SDL copies each event into its queue, so this returns
// before the window has handled the click.
void Click(int x, int y) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
}

// Polls for up to about 5 seconds, 500 times 10 ms. More keys than asked for also pass here; the
// final comparison catches them.
bool WaitForKeys(size_t count) {
    for (int i = 0; i < 500; ++i) {
        if (Recorded().size() >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(EmulatorSkin, AClickOnEachDrawnKeyDeliversThatKey) {
    // SDL reads this when its video part starts, so it has to be set before the display is opened.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    vantorel::WindowFrontEnd* window = vantorel::LoadWindowFrontEnd(VT_WINDOW_MODULE, &error);
    ASSERT_NE(window, nullptr) << error;
    ASSERT_TRUE(window->OpenDisplay(&error)) << error;
    std::string dir = (std::filesystem::temp_directory_path() / "vt-skin-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so dir names the real directory from here on.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);

    const vantorel::SkinLayout layout = vantorel::HandsetLayout();
    std::vector<UINT> expected;
    {
        // The inner block ends the session before the display is closed and its directory is
        // removed.
        vantorel::Session session(dir);
        ASSERT_TRUE(session.Start(RecorderMain, &error)) << error;
        // Run keeps this thread busy until the window quits, so the clicks have to come from
        // another one.
        std::thread clicker([&] {
            // Beside the keys: on the body and on the screen.
            Click(1, 1);
            // Neither of these two clicks is waited for. A key caused by one would be recorded out
            // of turn and make the final comparison fail.
            Click(layout.screen.left * kScale + 20, layout.screen.top * kScale + 20);
            for (const vantorel::SkinKey& key : layout.keys) {
                expected.push_back(key.vk);
                // The middle of the key in layout units, then scaled: edges 10 and 41 give 51 / 2
                // = 25, and 50 at scale 2.
                Click((key.rect.left + key.rect.right) / 2 * kScale,
                      (key.rect.top + key.rect.bottom) / 2 * kScale);
                // Waiting after each click keeps the keys in order. After a missing key the rest
                // are skipped, which saves a full wait for each of them.
                if (!WaitForKeys(expected.size())) {
                    break;
                }
            }
            // Sent even after a missing key, since Run would otherwise not return and the join
            // below would not be reached.
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        });
        vantorel::SessionWindowHost host(session);
        EXPECT_EQ(window->Run(host, kScale, "Vantorel - skin"), 0);
        // After the join the expected keys are complete and can be read without a lock.
        clicker.join();
    }
    window->CloseDisplay();
    std::filesystem::remove_all(dir);

    EXPECT_EQ(Recorded(), expected);
    EXPECT_EQ(layout.keys.size(), 20u) << "two soft keys, five of the pad, Back and twelve";
}

TEST(EmulatorSkin, KeysDoNotOverlapAndLieOnTheHandset) {
    const vantorel::SkinLayout layout = vantorel::HandsetLayout();
    for (size_t i = 0; i < layout.keys.size(); ++i) {
        const RECT& a = layout.keys[i].rect;
        EXPECT_GE(a.left, 0);
        EXPECT_GE(a.top, layout.screen.bottom);
        EXPECT_LE(a.right, layout.width);
        EXPECT_LE(a.bottom, layout.height);
        // Starting at i + 1 compares each pair once and no key with itself.
        for (size_t j = i + 1; j < layout.keys.size(); ++j) {
            const RECT& b = layout.keys[j].rect;
            // The right and bottom edges of a RECT lie outside it, so keys that merely touch, one
            // ending at 50 and the next starting at 50, are apart.
            const bool apart =
                a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
}

// The default scale is the largest whose window, with room for a title bar, fits the
// display's usable area; the drawn handset at scale 2 fits a 1024 x 768 display.
TEST(EmulatorSkin, TheDefaultScaleFitsTheDisplay) {
    const vantorel::SkinLayout layout = vantorel::HandsetLayout();
    const SIZE two = vantorel::WindowSize(layout, 2);
    EXPECT_LE(two.cy + 40, 768) << two.cx << " x " << two.cy;
    // Scale 1 has no drawn handset: the window is the screen with a legend below it.
    const SIZE one = vantorel::WindowSize(layout, 1);
    EXPECT_EQ(one.cx, 176) << "the bare screen";
    EXPECT_EQ(one.cy, 220 + vantorel::kLegendHeight);
    struct Case {
        SIZE usable;
        int scale;
    };
    // Either side can be the limit: 300 x 2000 has height to spare but is too narrow for scale 2.
    // 8000 x 8000 has room for more, and the cap holds it at 8.
    const Case cases[] = {
        {{1024, 768}, 2}, {{1920, 1050}, 2}, {{2560, 1400}, 3}, {{3840, 2100}, 5},
        {{640, 480}, 1},  {{300, 2000}, 1},  {{8000, 8000}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.usable.cx) + " x " + std::to_string(c.usable.cy));
        const int scale = vantorel::FittingScale(layout, c.usable, 40, vantorel::kMaxScale);
        EXPECT_EQ(scale, c.scale);
        const SIZE size = vantorel::WindowSize(layout, scale);
        if (scale > 1) {
            EXPECT_LE(size.cx, c.usable.cx);
            EXPECT_LE(size.cy + 40, c.usable.cy);
        }
    }
}

} // namespace
