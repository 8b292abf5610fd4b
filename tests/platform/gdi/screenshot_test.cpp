/*
 * Compares a small drawn scene with a stored PNG pixel by pixel, and checks the PNG reader and
 * writer on their own. The stored image is read from the source tree, while images made by a run
 * go to the build tree. The scene is drawn through ordinary GDI calls on a Surface, so a change in
 * text, fills, colours or lines shows up as differing pixels.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "gdi_fixture.h"

namespace {

using handset::gdi::ReadPng;
using handset::gdi::Surface;
using handset::gdi::WritePng;

const std::string kData = VT_SOURCE_DIR "/tests/platform/gdi/data/";
const std::string kOut = VT_BINARY_DIR "/tests/platform/gdi/";

// A list row as the message list draws it: a selected item above an unread one.
void DrawScene(Surface* surface) {
    // Resize keeps the pixels that the old and new sizes share, so shrinking to nothing first
    // makes the white fill reach every pixel.
    surface->Resize(0, 0);
    surface->Resize(120, 48, 0xFFFFFF);
    HDC dc = handset::gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, 120, 48}, nullptr);
    LOGFONTW normal = gdi_test::Logfont(17);
    LOGFONTW bold = gdi_test::Logfont(16, FW_BOLD);
    HFONT normalFont = CreateFontIndirectW(&normal);
    HFONT boldFont = CreateFontIndirectW(&bold);

    RECT item{0, 0, 120, 24};
    HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    FillRect(dc, &item, highlight);
    DeleteObject(highlight);
    HGDIOBJ oldFont = SelectObject(dc, normalFont);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    // Keeps the highlight visible behind the letters; the dots further down are drawn OPAQUE, so
    // their yellow background shows.
    SetBkMode(dc, TRANSPARENT);
    RECT sender{2, 3, 90, 21};
    DrawTextW(dc, u"&Anna Berg", -1, &sender, 0);
    RECT date{90, 3, 118, 21};
    DrawTextW(dc, u"9:5", -1, &date, DT_RIGHT);

    SelectObject(dc, boldFont);
    SetTextColor(dc, RGB(150, 75, 150));
    RECT preview{2, 26, 70, 44};
    // The line break starts a second line, of which the 18-pixel-high box leaves little visible.
    DrawTextW(dc, u"Lunch at noon?\nsecond line", -1, &preview, 0);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 0));
    SetTextColor(dc, RGB(0, 0, 0));
    RECT more{72, 26, 118, 44};
    DrawTextW(dc, u"...", -1, &more, 0);

    MoveToEx(dc, 0, 24, nullptr);
    LineTo(dc, 120, 24);
    MoveToEx(dc, 0, 47, nullptr);
    LineTo(dc, 120, 47);

    SelectObject(dc, oldFont);
    DeleteObject(normalFont);
    DeleteObject(boldFont);
    handset::gdi::DeleteSurfaceDC(dc);
}

TEST(GdiScreenshot, SceneMatchesTheStoredImage) {
    Surface drawn;
    DrawScene(&drawn);
    Surface stored;
    const bool read = ReadPng(kData + "list_items.png", &stored);
    // Pixels are compared only when the sizes agree; otherwise the index could run past
    // stored.pixels.
    const bool same = read && stored.width == drawn.width && stored.height == drawn.height;
    int differing = 0;
    for (size_t i = 0; same && i < drawn.pixels.size(); ++i)
        differing += drawn.pixels[i] != stored.pixels[i];
    // The drawn image is written before the assertions, since a failed ASSERT leaves the test at
    // once.
    if (!same || differing)
        WritePng(drawn, kOut + "list_items.actual.png");
    ASSERT_TRUE(read) << "missing " << kData << "list_items.png";
    ASSERT_TRUE(same) << "the sizes differ; see " << kOut << "list_items.actual.png";
    EXPECT_EQ(differing, 0) << "see " << kOut << "list_items.actual.png";
}

TEST(GdiScreenshot, WrittenImagesReadBackScaled) {
    // Seven columns: rows of whole groups of four pixels and the ones left over.
    Surface s;
    s.Resize(7, 2, 0x000000);
    s.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000, 0xABCDEF,
                0x010203, 0xFEDCBA, 0x808080, 0x7F7F7F, 0x00FFFF, 0xFF00FF, 0x112233};
    // At scale 3 the file is 21 by 6, and its pixel (20, 5) comes from source pixel (6, 1),
    // 0x112233.
    for (int scale : {1, 3}) {
        const std::string path = kOut + "round_trip.png";
        ASSERT_TRUE(WritePng(s, path, scale));
        Surface back;
        ASSERT_TRUE(ReadPng(path, &back));
        ASSERT_EQ(back.width, 7 * scale);
        ASSERT_EQ(back.height, 2 * scale);
        for (int y = 0; y < back.height; ++y)
            for (int x = 0; x < back.width; ++x)
                EXPECT_EQ(back.At(x, y), s.At(x / scale, y / scale))
                    << "scale " << scale << ": " << x << "," << y;
        std::remove(path.c_str());
    }
}

TEST(GdiScreenshot, BadArgumentsAndMissingFilesFail) {
    Surface s;
    s.Resize(2, 2);
    EXPECT_FALSE(WritePng(s, kOut + "never.png", 0));
    EXPECT_FALSE(WritePng(Surface{}, kOut + "never.png"));
    EXPECT_FALSE(WritePng(s, "/nonexistent-dir/x.png"));
    Surface back;
    EXPECT_FALSE(ReadPng(kOut + "no-such-file.png", &back));
    // This file exists but is not a PNG, unlike the missing one before it.
    EXPECT_FALSE(ReadPng(VT_SOURCE_DIR "/tests/platform/gdi/CMakeLists.txt", &back));
}

} // namespace
