// Update regions and WM_PAINT; what a window's DC draws into.
#include <gtest/gtest.h>
#include <windows.h>

#include "handset/surface.h"
#include "message_log.h"

using vt_test::MessageLog;

namespace {

using Lines = std::vector<std::string>;

// The update rectangle of the latest WM_PAINT, in the coordinates of whichever window painted.
// When parent and child both paint, the child comes last and its rectangle remains.
RECT lastPaint;

// Records before it paints. BeginPaint sends WM_ERASEBKGND when an erase is due, which is why the
// expected lines show WM_PAINT ahead of it. BeginPaint also empties the update region; without it
// WM_PAINT would keep coming.
LRESULT CALLBACK PaintingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MessageLog::Record(hwnd, msg, wParam, lParam);
    if (msg == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        lastPaint = paint.rcPaint;
        RECT box{0, 0, 100, 20};
        DrawTextW(dc, u"painted", -1, &box, 0);
        EndPaint(hwnd, &paint);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A main window with a child that covers x 10 to 50 and y 10 to 40 of its client area. The
// rectangles in the tests are chosen around those edges.
class UserPainting : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSW cls{};
        cls.lpfnWndProc = PaintingProc;
        cls.hbrBackground = CreateSolidBrush(RGB(0, 128, 0));
        cls.lpszClassName = u"Painting";
        ASSERT_TRUE(RegisterClassW(&cls));
        MessageLog::NameNext("main");
        main = CreateWindowExW(0, u"Painting", u"", WS_VISIBLE, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                               nullptr, nullptr, nullptr, nullptr);
        MessageLog::NameNext("child");
        child = CreateWindowExW(0, u"Painting", u"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 30, main,
                                nullptr, nullptr, nullptr);
        // Set after both windows exist; Clear then drops what their creation logged.
        MessageLog::Only({WM_PAINT, WM_ERASEBKGND});
        MessageLog::Clear();
    }
    // WM_PAINT is produced while a window has an update region and nothing else is queued, so the
    // loop ends when no visible window needs painting. Take empties the log, so each call answers
    // only the paints since the last one.
    Lines PaintAll() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
        return MessageLog::Take();
    }
    HWND main = nullptr;
    HWND child = nullptr;
};

TEST_F(UserPainting, NewWindowsPaintParentFirstOnceAndThenNothingIsLeft) {
    EXPECT_EQ(PaintAll(), (Lines{"main: WM_PAINT", "main: WM_ERASEBKGND", "child: WM_PAINT",
                                 "child: WM_ERASEBKGND"}));
    EXPECT_TRUE(PaintAll().empty());
    EXPECT_FALSE(GetUpdateRect(main, nullptr, FALSE));
}

TEST_F(UserPainting, InvalidatingAParentRepaintsTheChildrenItCovers) {
    PaintAll();
    RECT area{0, 0, 20, 20};
    // FALSE asks for no erase, so no WM_ERASEBKGND follows. The area ends at 20 and the child
    // starts at 10, which leaves 0 to 10 in the child's own coordinates.
    InvalidateRect(main, &area, FALSE);
    EXPECT_EQ(PaintAll(), (Lines{"main: WM_PAINT", "child: WM_PAINT"}));
    EXPECT_EQ(lastPaint.right, 10); // the child's part, in its own coordinates
    EXPECT_EQ(lastPaint.bottom, 10);
    // Lies beyond the child's right edge at 50 and bottom edge at 40, so only the parent paints.
    RECT outside{100, 100, 120, 120};
    InvalidateRect(main, &outside, FALSE);
    EXPECT_EQ(PaintAll(), (Lines{"main: WM_PAINT"}));
    EXPECT_EQ(lastPaint.left, 100);
}

TEST_F(UserPainting, HiddenWindowsWaitWithTheirPaintUntilShown) {
    PaintAll();
    // Hiding the child uncovers part of the parent, which has to erase and paint there.
    ShowWindow(child, SW_HIDE);
    EXPECT_EQ(PaintAll(), (Lines{"main: WM_PAINT", "main: WM_ERASEBKGND"}));
    InvalidateRect(child, nullptr, TRUE);
    EXPECT_TRUE(PaintAll().empty());
    ShowWindow(child, SW_SHOW);
    EXPECT_EQ(PaintAll(), (Lines{"child: WM_PAINT", "child: WM_ERASEBKGND"}));
}

TEST_F(UserPainting, UpdateWindowPaintsAtOnceAndValidateRectCancels) {
    // Paints without the message loop: the log is read here before anything is pumped.
    UpdateWindow(main);
    EXPECT_EQ(MessageLog::Take(), (Lines{"main: WM_PAINT", "main: WM_ERASEBKGND", "child: WM_PAINT",
                                         "child: WM_ERASEBKGND"}));
    InvalidateRect(child, nullptr, FALSE);
    ValidateRect(child, nullptr);
    EXPECT_TRUE(PaintAll().empty());
}

// A window told again and again that all of it changed is painted once; once its update
// is taken, by a paint or by validating it, or it grows, being told again counts again.
TEST_F(UserPainting, InvalidatingAWindowWholeAgainCountsOnceItsUpdateWasTaken) {
    PaintAll();
    const Lines painted{"child: WM_PAINT", "child: WM_ERASEBKGND"};
    InvalidateRect(child, nullptr, TRUE);
    InvalidateRect(child, nullptr, TRUE);
    EXPECT_EQ(PaintAll(), painted);
    InvalidateRect(child, nullptr, TRUE);
    EXPECT_EQ(PaintAll(), painted);

    InvalidateRect(child, nullptr, TRUE);
    ValidateRect(child, nullptr);
    InvalidateRect(child, nullptr, TRUE);
    EXPECT_EQ(PaintAll(), painted);

    InvalidateRect(child, nullptr, TRUE);
    // SWP_NOREDRAW keeps the resize itself from invalidating anything. The child was already
    // wholly invalid at 40 by 30, so the next call must still extend the update to 60 by 50 and
    // not be skipped as a repeat.
    SetWindowPos(child, nullptr, 0, 0, 60, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    InvalidateRect(child, nullptr, TRUE);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(child, &update, FALSE));
    EXPECT_EQ(update.right, 60);
    EXPECT_EQ(update.bottom, 50);
}

TEST_F(UserPainting, EraseFillsWithTheClassBrushAndTheChildDrawsAtItsOrigin) {
    PaintAll();
    HDC dc = GetDC(main);
    // The point is outside both the child and the 100 by 20 text box, so only the class brush has
    // coloured it.
    EXPECT_EQ(GetPixel(dc, 100, 100), RGB(0, 128, 0));
    ReleaseDC(main, dc);
    auto drawn = handset::gdi::DrawnTexts(child);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, u"painted");
    // The child's DC stops at its own edges: nothing it draws reaches the parent beyond.
    HDC childDc = GetDC(child);
    // The child is 40 wide, so x 45 falls outside its DC, and GetPixel answers CLR_INVALID there.
    EXPECT_EQ(GetPixel(childDc, 45, 5), CLR_INVALID);
    ReleaseDC(child, childDc);
}

} // namespace
