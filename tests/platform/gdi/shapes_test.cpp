/*
 * Checks lines, gradients, fills, outlines and single pixels by drawing through a DC and then
 * reading the surface itself, and also the surface's resizing and the rectangle arithmetic.
 * Drawing calls take the DC's own coordinates, while clips and pixel checks use the surface's, so
 * a DC with a shifted origin needs its offset added to the expected positions. The fixture's dc
 * starts at the surface's top left, where the two agree. Tests that compare whole sets of pixels
 * need a surface free of earlier ink in that colour.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <utility>

#include "gdi_fixture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

class GdiShapes : public gdi_test::SurfaceTest {
  protected:
    // Scans the whole surface, not just the drawn area, so comparing the result with an expected
    // set also catches stray pixels. The argument is a surface pixel, 0xRRGGBB, whereas a COLORREF
    // has red in its low byte: RGB(255, 0, 0) is found as 0xFF0000.
    Pixels PixelsOf(uint32_t pixel) {
        Pixels out;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (surface.At(x, y) == pixel)
                    out.insert({x, y});
        return out;
    }
};

// The default pen is black and one pixel wide; a line leaves out its end point.
TEST_F(GdiShapes, LinesWithTheDefaultPen) {
    // Direction matters because the end point is left out: 0 to 4 inks columns 0 to 3, and 4 to 0
    // inks 4 to 1. The last case starts off the surface, so just columns 0 and 1 of it show.
    struct Case {
        POINT from, to;
        Pixels expected;
    } cases[] = {
        {{0, 2}, {4, 2}, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {{4, 2}, {0, 2}, {{4, 2}, {3, 2}, {2, 2}, {1, 2}}},
        {{1, 0}, {1, 3}, {{1, 0}, {1, 1}, {1, 2}}},
        {{1, 3}, {1, 0}, {{1, 3}, {1, 2}, {1, 1}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{5, 5}, {5, 5}, {}},
        {{-10, 1}, {2, 1}, {{0, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
        Clear();
        // No case ends at -1, -1, so a position that was never reported back fails the checks
        // below.
        POINT previous{-1, -1};
        ASSERT_TRUE(MoveToEx(dc, c.from.x, c.from.y, nullptr));
        ASSERT_TRUE(LineTo(dc, c.to.x, c.to.y));
        EXPECT_EQ(PixelsOf(0x000000), c.expected);
        ASSERT_TRUE(MoveToEx(dc, 0, 0, &previous));
        EXPECT_EQ(previous.x, c.to.x);
        EXPECT_EQ(previous.y, c.to.y);
    }
}

TEST_F(GdiShapes, ASeparatorAcrossAWideItemStaysInsideTheClip) {
    HDC view =
        handset::gdi::CreateSurfaceDC(&surface, POINT{10, 10}, RECT{10, 10, 50, 30}, nullptr);
    MoveToEx(view, 0, 5, nullptr);
    // With the origin at 10, 10 this runs along surface row 15 from column 10 to 185, and the clip
    // cuts it after column 49.
    LineTo(view, 176, 5);
    Pixels expected;
    for (int x = 10; x < 50; ++x)
        expected.insert({x, 15});
    EXPECT_EQ(PixelsOf(0x000000), expected);
    handset::gdi::DeleteSurfaceDC(view);
}

// A gradient drawn through a clip fills only the clip, each line in the colour it has
// in the whole gradient, whatever the DC's origin.
TEST_F(GdiShapes, AClippedGradientKeepsTheColoursOfTheWhole) {
    const RECT whole{0, 0, kWidth, kHeight};
    ASSERT_TRUE(handset::gdi::FillVerticalGradient(dc, whole, RGB(255, 255, 255), RGB(0, 60, 120)));
    const handset::gdi::Surface full = surface;
    struct Case {
        POINT origin;
        RECT clip; // surface pixels
    } cases[] = {{{0, 0}, {0, 20, kWidth, 35}}, {{0, 10}, {0, 40, kWidth, kHeight}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip.top);
        Clear();
        HDC view = handset::gdi::CreateSurfaceDC(&surface, c.origin, c.clip, nullptr);
        // Moving the rectangle up by the origin puts it back on the whole surface: with an origin
        // of 10, a top of -10 is surface row 0. Both fills thus describe the same gradient and
        // their rows can be compared.
        const RECT shifted{0, -c.origin.y, kWidth, kHeight - c.origin.y};
        ASSERT_TRUE(
            handset::gdi::FillVerticalGradient(view, shifted, RGB(255, 255, 255), RGB(0, 60, 120)));
        handset::gdi::DeleteSurfaceDC(view);
        for (int y = 0; y < kHeight; ++y) {
            const bool inside = y >= c.clip.top && y < c.clip.bottom;
            EXPECT_EQ(surface.At(5, y), inside ? full.At(5, y) : gdi_test::kWhite) << y;
        }
        // If the clip's first and last rows had one colour, a flat fill could pass the comparison
        // above.
        EXPECT_NE(full.At(5, c.clip.top), full.At(5, c.clip.bottom - 1));
    }
}

TEST_F(GdiShapes, PensDrawInTheirColourOrNotAtAll) {
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 255, 0));
    EXPECT_EQ(CreatePen(42, 1, 0), nullptr);
    SelectObject(dc, red);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 3, 0);
    EXPECT_EQ(PixelsOf(0xFF0000), (Pixels{{0, 0}, {1, 0}, {2, 0}}));
    SelectObject(dc, wide);
    MoveToEx(dc, 10, 10, nullptr);
    LineTo(dc, 12, 10);
    EXPECT_EQ(PixelsOf(0x00FF00).size(), 12u); // two 3 x 3 dots, overlapping by 3
    SelectObject(dc, GetStockObject(NULL_PEN));
    MoveToEx(dc, 0, 20, nullptr);
    LineTo(dc, 20, 20);
    EXPECT_EQ(surface.At(5, 20), gdi_test::kWhite);
    POINT where{};
    MoveToEx(dc, 0, 0, &where);
    EXPECT_EQ(where.x, 20); // the position moves even with no ink
    // Both pens are out of the DC by now, red since wide was selected and wide since the null pen
    // was; GDI objects must not be deleted while selected.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(red);
    DeleteObject(wide);
}

TEST_F(GdiShapes, PolylineLeavesTheCurrentPositionAlone) {
    MoveToEx(dc, 7, 7, nullptr);
    POINT points[] = {{0, 0}, {2, 0}, {2, 2}};
    ASSERT_TRUE(Polyline(dc, points, 3));
    // The corner at 2, 0 is inked as the start of the second segment; the last point, 2, 2, is
    // left out as with LineTo.
    EXPECT_EQ(PixelsOf(0x000000), (Pixels{{0, 0}, {1, 0}, {2, 0}, {2, 1}}));
    POINT where{};
    MoveToEx(dc, 0, 0, &where);
    EXPECT_EQ(where.x, 7);
    EXPECT_FALSE(Polyline(dc, points, 1));
}

TEST_F(GdiShapes, FillRectExcludesTheRightAndBottomEdges) {
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT r{2, 3, 5, 5};
    ASSERT_TRUE(FillRect(dc, &r, blue));
    Pixels expected;
    for (int y = 3; y < 5; ++y)
        for (int x = 2; x < 5; ++x)
            expected.insert({x, y});
    EXPECT_EQ(PixelsOf(0x0000FF), expected);
    // The width of this rectangle does not fit in a 32-bit int, so it has to be cut to the clip
    // before any size is worked out from it.
    RECT huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    ASSERT_TRUE(FillRect(dc, &huge, blue));
    EXPECT_EQ(gdi_test::CountPixels(surface, 0x0000FF), kWidth * kHeight);
    EXPECT_EQ(FillRect(dc, nullptr, blue), 0);
    DeleteObject(blue);
}

TEST_F(GdiShapes, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    SelectObject(dc, yellow);
    // Right and bottom are excluded, so this covers columns 1 to 4 and rows 1 to 3: 12 pixels, of
    // which 2 are inside and 10 are outline.
    ASSERT_TRUE(Rectangle(dc, 1, 1, 5, 4));
    EXPECT_EQ(PixelsOf(0xFFFF00), (Pixels{{2, 2}, {3, 2}}));
    EXPECT_EQ(PixelsOf(0x000000).size(), 10u);
    EXPECT_EQ(surface.At(4, 3), 0x000000u);
    EXPECT_EQ(surface.At(5, 4), gdi_test::kWhite);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(yellow);
}

TEST_F(GdiShapes, SinglePixelsWithinTheClip) {
    HDC view = handset::gdi::CreateSurfaceDC(&surface, POINT{10, 0}, RECT{10, 0, 20, 10}, nullptr);
    EXPECT_EQ(SetPixel(view, 1, 1, RGB(10, 20, 30)), RGB(10, 20, 30));
    EXPECT_EQ(surface.At(11, 1), handset::gdi::PixelFromColor(RGB(10, 20, 30)));
    EXPECT_EQ(GetPixel(view, 1, 1), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 11, 1), RGB(10, 20, 30));
    // Column 10 of the view is surface column 20, the first one past the clip; the failed call
    // reports CLR_INVALID instead of a colour.
    EXPECT_EQ(SetPixel(view, 10, 1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(view, -1, 1), CLR_INVALID);
    EXPECT_EQ(GetPixel(view, 1, 10), CLR_INVALID);
    handset::gdi::DeleteSurfaceDC(view);
}

TEST_F(GdiShapes, ADcWithoutSurfaceMeasuresButDrawsNothing) {
    HDC bare = handset::gdi::CreateSurfaceDC(nullptr, POINT{0, 0}, RECT{0, 0, 100, 100}, nullptr);
    RECT r{0, 0, 10, 10};
    EXPECT_TRUE(FillRect(bare, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    EXPECT_TRUE(LineTo(bare, 5, 5));
    // The result is the height of the text line, not of the 10-pixel box, and needs a font but no
    // surface.
    EXPECT_EQ(DrawTextW(bare, u"x", -1, &r, 0), 17);
    EXPECT_EQ(GetPixel(bare, 1, 1), CLR_INVALID);
    handset::gdi::DeleteSurfaceDC(bare);
}

TEST(GdiSurface, ResizeKeepsTheSharedPartAndFillsTheRest) {
    handset::gdi::Surface s;
    s.Resize(2, 2, 0x111111);
    s.pixels[3] = 0x222222;
    // Pixels are stored row by row, so index 3 is column 1 of row 1. Shrinking to one row drops
    // it, and the fill colour goes to the new third column alone.
    s.Resize(3, 1, 0x333333);
    EXPECT_EQ(s.pixels, (std::vector<uint32_t>{0x111111, 0x111111, 0x333333}));
    s.Resize(1, 3, 0x444444);
    EXPECT_EQ(s.pixels, (std::vector<uint32_t>{0x111111, 0x444444, 0x444444}));
    s.Resize(-1, 5);
    EXPECT_EQ(s.width, 0);
    EXPECT_TRUE(s.pixels.empty());
}

TEST(GdiRects, Arithmetic) {
    RECT r{};
    SetRect(&r, 1, 2, 11, 12);
    OffsetRect(&r, 2, -2);
    EXPECT_EQ(r, (RECT{3, 0, 13, 10}));
    InflateRect(&r, 1, 2);
    EXPECT_EQ(r, (RECT{2, -2, 14, 12}));

    struct Case {
        RECT a, b;
        BOOL overlaps;
        RECT intersection;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}}, // touching edges do not overlap
        {{0, 0, 10, 10}, {2, 2, 3, 3}, TRUE, {2, 2, 3, 3}},
        {{0, 0, 0, 10}, {0, 0, 10, 10}, FALSE, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starting from nines shows that a failed intersection sets the output to zeros and does
        // not leave it untouched.
        RECT out{9, 9, 9, 9};
        EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.overlaps);
        EXPECT_EQ(out, c.intersection);
    }
    RECT a{0, 0, 10, 10};
    RECT b{5, 5, 15, 20};
    RECT empty{3, 3, 3, 3};
    RECT u{};
    EXPECT_TRUE(UnionRect(&u, &a, &b));
    EXPECT_EQ(u, (RECT{0, 0, 15, 20}));
    // An empty rectangle adds nothing to a union; if its corner counted, the result would start at
    // 3, 3 instead of 5, 5.
    EXPECT_TRUE(UnionRect(&u, &empty, &b));
    EXPECT_EQ(u, b);
    EXPECT_TRUE(IsRectEmpty(&empty));
    EXPECT_FALSE(IsRectEmpty(&a));
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    // The left and top edges belong to the rectangle and the right and bottom ones do not: 9 is
    // the last column inside, 10 is out.
    EXPECT_TRUE(PtInRect(&a, POINT{9, 9}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    EXPECT_FALSE(PtInRect(&a, POINT{5, -1}));
    EXPECT_TRUE(EqualRect(&a, &a));
    EXPECT_FALSE(EqualRect(&a, &b));
    RECT copy{};
    EXPECT_TRUE(CopyRect(&copy, &b));
    EXPECT_EQ(copy, b);
    EXPECT_TRUE(SetRectEmpty(&copy));
    EXPECT_EQ(copy, (RECT{0, 0, 0, 0}));
}

} // namespace
