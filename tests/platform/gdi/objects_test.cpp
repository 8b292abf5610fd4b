/*
 * Exercises the handle rules of GDI objects and the state a DC holds: what selecting, deleting and
 * setting return, and what stays in force after a failed call. Return values are often paired with
 * a second query or a drawn pixel, so a call has to report and act alike. The last test compares
 * one drawing routine run on several threads with a run on one.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>
#include <vector>

#include "gdi_fixture.h"

namespace {

using handset::gdi::PixelFromColor;

class GdiObjects : public gdi_test::SurfaceTest {};

TEST_F(GdiObjects, SelectReturnsThePreviousObjectOfTheSameKind) {
    LOGFONTW lf1 = gdi_test::Logfont(17);
    LOGFONTW lf2 = gdi_test::Logfont(15);
    HFONT f1 = CreateFontIndirectW(&lf1);
    HFONT f2 = CreateFontIndirectW(&lf2);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    ASSERT_TRUE(f1 && f2 && brush && pen);

    // A DC holds one current object per kind, starting from the stock ones, so the first font,
    // brush and pen each push out a stock object while the second font pushes out f1.
    EXPECT_EQ(SelectObject(dc, f1), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, f2), f1);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), f2);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);

    // A failed select returns null and must leave the DC as it was, which the query for the font
    // below confirms.
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(0x777)), nullptr);
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(0x777), f1), nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), f2);

    EXPECT_EQ(SelectObject(dc, GetStockObject(SYSTEM_FONT)), f2);
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), brush);
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), pen);
    for (HGDIOBJ o : {f1, f2, brush, pen})
        EXPECT_TRUE(DeleteObject(o));
}

TEST_F(GdiObjects, StockObjectsSurviveDeletion) {
    const int ids[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH,      DKGRAY_BRUSH,
                       BLACK_BRUSH, NULL_BRUSH,   WHITE_PEN,       BLACK_PEN,
                       NULL_PEN,    SYSTEM_FONT,  DEFAULT_GUI_FONT};
    for (int id : ids) {
        HGDIOBJ stock = GetStockObject(id);
        ASSERT_NE(stock, nullptr) << id;
        // Deleting a stock object reports success yet changes nothing: the same id gives the same
        // handle, and the black brush still fills afterwards.
        EXPECT_TRUE(DeleteObject(stock));
        EXPECT_EQ(GetStockObject(id), stock);
        EXPECT_NE(GetObjectType(stock), 0u) << id;
    }
    RECT all{0, 0, kWidth, kHeight};
    EXPECT_TRUE(FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    EXPECT_EQ(surface.At(5, 5), 0x000000u);
    for (int unknown : {-1, 9, 12, 99})
        EXPECT_EQ(GetStockObject(unknown), nullptr) << unknown;
}

TEST_F(GdiObjects, DeletedObjectsAreGoneButADcKeepsWhatItSelected) {
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(nullptr));
    RECT all{0, 0, kWidth, kHeight};
    EXPECT_EQ(FillRect(dc, &all, brush), 0);
    EXPECT_FALSE(gdi_test::HasInk(surface));

    LOGFONTW lf = gdi_test::Logfont(17);
    HFONT f = CreateFontIndirectW(&lf);
    SelectObject(dc, f);
    const int before = Width(u"still measurable");
    // The font is deleted while it is selected. The DC goes on measuring and drawing with it; what
    // goes away is the handle.
    EXPECT_TRUE(DeleteObject(f));
    EXPECT_EQ(Width(u"still measurable"), before);
    RECT box{0, 0, kWidth, 20};
    EXPECT_EQ(DrawTextW(dc, u"still drawn", -1, &box, 0), 17);
    EXPECT_TRUE(gdi_test::HasInk(surface));
}

TEST_F(GdiObjects, ColoursAndModeReturnTheirPreviousValues) {
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(SetTextColor(dc, RGB(150, 75, 150)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(dc, RGB(1, 1, 1)), RGB(150, 75, 150));
    EXPECT_EQ(SetBkColor(dc, RGB(9, 9, 9)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(9, 9, 9));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);

    HDC bad = reinterpret_cast<HDC>(0x31337);
    // Failure is CLR_INVALID for the colour setters because 0 is a valid colour, RGB(0, 0, 0); the
    // mode and the device caps use 0.
    EXPECT_EQ(SetTextColor(bad, 0), CLR_INVALID);
    EXPECT_EQ(SetBkColor(bad, 0), CLR_INVALID);
    EXPECT_EQ(SetBkMode(bad, OPAQUE), 0);
    EXPECT_EQ(GetDeviceCaps(bad, LOGPIXELSY), 0);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
}

TEST_F(GdiObjects, SystemColoursWithAndWithoutTheIndexFlag) {
    struct Case {
        int index;
        COLORREF color;
    } cases[] = {
        {5, RGB(255, 255, 255)},  // window
        {8, RGB(0, 0, 0)},        // window text
        {13, RGB(49, 106, 197)},  // highlight
        {14, RGB(255, 255, 255)}, // highlight text
        {17, RGB(128, 128, 128)}, // gray text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetSysColor(c.index), c.color) << c.index;
        EXPECT_EQ(GetSysColor(c.index | SYS_COLOR_INDEX_FLAG), c.color) << c.index;
    }
    // 13 is 0x0D, so COLOR_HIGHLIGHT is the plain index with the flag 0x40000000 added; lookups
    // accept either form.
    EXPECT_EQ(COLOR_HIGHLIGHT, 0x4000000D);
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(8));
    EXPECT_EQ(GetSysColor(29), 0u);
    EXPECT_EQ(GetSysColor(-1), 0u);

    HBRUSH brush = GetSysColorBrush(COLOR_HIGHLIGHT);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(GetSysColorBrush(13), brush);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(GetSysColorBrush(COLOR_HIGHLIGHT), brush);
    EXPECT_EQ(GetSysColorBrush(40), nullptr);
    RECT r{0, 0, 10, 10};
    ASSERT_TRUE(FillRect(dc, &r, brush));
    // A COLORREF keeps red in its low byte, while a surface pixel keeps it in the highest of its
    // three: RGB(49, 106, 197) is 0xC56A31 as a COLORREF and 0x316AC5 as a pixel.
    EXPECT_EQ(surface.At(3, 3), PixelFromColor(RGB(49, 106, 197)));
}

// The class-background convention: (HBRUSH)(index + 1).
TEST_F(GdiObjects, FillRectTakesASystemColourIndexPlusOne) {
    RECT left{0, 0, 10, 10};
    RECT right{10, 0, 20, 10};
    // The added 1 keeps index 0 distinct from a null brush. This call passes an index that carries
    // the flag, the next one the plain 8. Further down, 40 means index 39, and that fill returns
    // 0.
    ASSERT_TRUE(
        FillRect(dc, &left, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_HIGHLIGHT + 1))));
    ASSERT_TRUE(FillRect(dc, &right, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(8 + 1))));
    EXPECT_EQ(surface.At(5, 5), PixelFromColor(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_EQ(surface.At(15, 5), 0x000000u);
    EXPECT_EQ(FillRect(dc, &left, reinterpret_cast<HBRUSH>(uintptr_t{40})), 0);
}

// Several threads drawing on their own surfaces get what one thread alone gets.
TEST(GdiThreads, DrawingOnSeveralThreadsAtOnce) {
    // Everything the scene uses is local or comes through its parameters, so each thread works on
    // its own DC and objects, though handles are still created and deleted on several threads at
    // once.
    auto scene = [](handset::gdi::Surface* s, int* width) {
        s->Resize(80, 40, 0xFFFFFF);
        HDC dc = handset::gdi::CreateSurfaceDC(s, POINT{0, 0}, RECT{0, 0, 80, 40}, nullptr);
        for (int round = 0; round < 20; ++round) {
            // Heights run through 15, 16 and 17, and odd rounds are bold. The last round is 19, so
            // *width ends as that of a bold font of height 16.
            LOGFONTW lf = gdi_test::Logfont(15 + round % 3, round % 2 ? FW_BOLD : FW_NORMAL);
            HFONT f = CreateFontIndirectW(&lf);
            HGDIOBJ old = SelectObject(dc, f);
            HBRUSH b = CreateSolidBrush(RGB(round, 0, 0));
            RECT r{0, 20, 80, 40};
            FillRect(dc, &r, b);
            DeleteObject(b);
            RECT box{0, 0, 80, 20};
            DrawTextW(dc, u"Th\u00E9 loader", -1, &box, 0);
            SIZE size{};
            GetTextExtentPoint32W(dc, u"Th\u00E9 loader", 10, &size);
            *width = size.cx;
            SelectObject(dc, old);
            DeleteObject(f);
        }
        handset::gdi::DeleteSurfaceDC(dc);
    };
    handset::gdi::Surface alone;
    int aloneWidth = 0;
    scene(&alone, &aloneWidth);

    constexpr int kThreads = 4;
    // Sized before the threads start, so the addresses handed to them stay valid.
    std::vector<handset::gdi::Surface> surfaces(kThreads);
    std::vector<int> widths(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(scene, &surfaces[i], &widths[i]);
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(surfaces[i].pixels, alone.pixels) << i;
        EXPECT_EQ(widths[i], aloneWidth) << i;
    }
}

} // namespace
