/*
 * Checks how a LOGFONTW turns into a usable font: which size its height asks for, which font file
 * its face name and weight choose, and what GDI reports back about it. Most tests build the
 * structure with Logfont, create the font, select it into the fixture's DC and then measure or
 * draw. A font must be out of the DC before it is deleted, so they select the previous or the
 * system font first. Heights that can't be met must fail at creation.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "gdi_fixture.h"

namespace {

using gdi_test::Logfont;
using gdi_test::SurfaceTest;

class GdiFont : public SurfaceTest {};

// The program's three fonts are derived from LOGPIXELSY: 13 points, then 2 and 1 less.
TEST_F(GdiFont, CellHeightsFollowThePositiveHeight) {
    // At 96 dots per inch this is 96 * 13 = 1248, and 1248 / 72 truncates to 17. Multiplying first
    // matters, as 13 / 72 alone is 0 in integers.
    const int h = GetDeviceCaps(dc, LOGPIXELSY) * 13 / 72;
    ASSERT_EQ(h, 17);
    struct Case {
        LONG height;
        LONG weight;
    } cases[] = {
        {h, FW_NORMAL}, {h - 2, FW_NORMAL}, {h - 1, FW_BOLD}, {12, FW_NORMAL}, {24, FW_BOLD}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        LOGFONTW lf = Logfont(c.height, c.weight);
        HFONT f = CreateFontIndirectW(&lf);
        ASSERT_NE(f, nullptr);
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        EXPECT_EQ(tm.tmHeight, c.height);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, c.height);
        EXPECT_EQ(tm.tmWeight, c.weight);
        // The widest Latin-1 character, to the pixel or one above.
        int widest = 0;
        // Tries every character from 0x20 to 0xFF except the control character 0x7F.
        for (char16_t ch = 0x20; ch < 0x100; ++ch)
            widest = ch == 0x7F ? widest : std::max(widest, Width(std::u16string(1, ch)));
        EXPECT_GE(tm.tmMaxCharWidth, widest);
        EXPECT_LE(tm.tmMaxCharWidth, widest + 1);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Ag", 2, &size));
        EXPECT_EQ(size.cy, c.height);
        RECT box{0, 0, 100, 100};
        // DrawTextW returns the height of the text drawn, so two lines give exactly two cells, 34
        // for a height of 17, with no gap between them.
        EXPECT_EQ(DrawTextW(dc, u"one\ntwo", -1, &box, 0), 2 * c.height);
        SelectObject(dc, old);
        DeleteObject(f);
    }
}

// Ascenders and descenders of ordinary text stay inside the cell.
TEST_F(GdiFont, GlyphsOfOrdinaryTextStayInTheCell) {
    for (LONG height : {15, 16, 17}) {
        SCOPED_TRACE(height);
        // Ink left from the previous height would widen the bounds measured below.
        Clear();
        UseFont(height);
        RECT box{0, 10, kWidth, 10 + height};
        // DT_NOCLIP lets a glyph that leaves the cell reach the surface, where InkBounds sees it;
        // clipping would hide the very error looked for. The box starts at row 10 to leave room
        // above.
        DrawTextW(dc, u"Hdlgjpqy|()", -1, &box, DT_NOCLIP);
        RECT ink = gdi_test::InkBounds(surface);
        EXPECT_GE(ink.top, 10);
        EXPECT_LE(ink.bottom, 10 + height);
        EXPECT_LE(ink.bottom - ink.top, height);
        // Guards against text that is far too small: at 17 the ink must span at least 34 / 3 = 11
        // rows.
        EXPECT_GE(ink.bottom - ink.top, height * 2 / 3);
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
        // Keeps TearDown from deleting the same font again.
        font = nullptr;
    }
}

TEST_F(GdiFont, NegativeHeightIsTheEmAndZeroTheDefault) {
    LOGFONTW em = Logfont(-14);
    LOGFONTW cell17 = Logfont(17);
    LOGFONTW zero = Logfont(0);
    HFONT fEm = CreateFontIndirectW(&em);
    HFONT f17 = CreateFontIndirectW(&cell17);
    HFONT fZero = CreateFontIndirectW(&zero);
    ASSERT_TRUE(fEm && f17 && fZero);
    TEXTMETRICW tmEm{}, tm17{}, tmZero{};
    SelectObject(dc, fEm);
    GetTextMetricsW(dc, &tmEm);
    int wEm = Width(u"Hello world");
    SelectObject(dc, f17);
    GetTextMetricsW(dc, &tm17);
    int w17 = Width(u"Hello world");
    SelectObject(dc, fZero);
    GetTextMetricsW(dc, &tmZero);
    // An em of 14 pixels is the size whose cell is 17.
    EXPECT_EQ(tmEm.tmHeight, 17);
    // Equal widths show that both fonts have the same em, not just equal cell heights.
    EXPECT_EQ(wEm, w17);
    EXPECT_EQ(tmZero.tmHeight, 17);
    // The cell less its internal leading is the em: 17 - 3 = 14, the size asked for with -14.
    EXPECT_EQ(tm17.tmInternalLeading, 3);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    for (HFONT f : {fEm, f17, fZero})
        EXPECT_TRUE(DeleteObject(f));
}

// "Nina" is the handset's narrow face; any other name is the wide sans. The drawn
// text's record names the file each font drew with.
TEST_F(GdiFont, NinaIsTheNarrowFaceOtherNamesTheSansAndHeavyWeightsBold) {
    // The rows at 599 and FW_SEMIBOLD, which is 600, pin the weight where bold begins. "NINA"
    // shows that case doesn't matter, and the empty name counts as any other name.
    struct Case {
        const char16_t* face;
        LONG weight;
        const char* file;
    } cases[] = {
        {u"Nina", FW_NORMAL, "DejaVuSansCondensed.ttf"},
        {u"NINA", FW_NORMAL, "DejaVuSansCondensed.ttf"},
        {u"Nina", FW_DONTCARE, "DejaVuSansCondensed.ttf"},
        {u"Nina", 599, "DejaVuSansCondensed.ttf"},
        {u"Nina", FW_SEMIBOLD, "DejaVuSansCondensed-Bold.ttf"},
        {u"Nina", FW_BOLD, "DejaVuSansCondensed-Bold.ttf"},
        {u"No Such Face", FW_NORMAL, "DejaVuSans.ttf"},
        {u"", FW_NORMAL, "DejaVuSans.ttf"},
        {u"Tahoma", FW_HEAVY, "DejaVuSans-Bold.ttf"},
    };
    std::map<std::string, int> widths;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.weight));
        LOGFONTW lf = Logfont(17, c.weight, c.face);
        HFONT f = CreateFontIndirectW(&lf);
        ASSERT_NE(f, nullptr);
        HGDIOBJ old = SelectObject(dc, f);
        // Drops the record of the round before, so that exactly one entry is left to check.
        handset::gdi::ClearDrawnTexts(owner);
        RECT box{0, 0, kWidth, kHeight};
        DrawTextW(dc, u"Measure this text", -1, &box, 0);
        auto drawn = handset::gdi::DrawnTexts(owner);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].files, std::vector<std::string>{c.file});
        const int width = Width(u"Measure this text");
        // emplace keeps the existing entry, so the first row for a file sets the width and later
        // rows with that file are compared to it.
        auto [known, added] = widths.emplace(c.file, width);
        EXPECT_EQ(known->second, width) << "one file, one width";
        SelectObject(dc, old);
        DeleteObject(f);
    }
    EXPECT_LT(widths["DejaVuSansCondensed.ttf"], widths["DejaVuSans.ttf"]);
    EXPECT_LT(widths["DejaVuSansCondensed.ttf"], widths["DejaVuSansCondensed-Bold.ttf"]);
    EXPECT_LT(widths["DejaVuSansCondensed-Bold.ttf"], widths["DejaVuSans-Bold.ttf"]);
}

TEST_F(GdiFont, GetObjectGivesBackTheLogfont) {
    LOGFONTW lf = Logfont(15, FW_BOLD);
    HFONT f = CreateFontIndirectW(&lf);
    ASSERT_NE(f, nullptr);
    // A null buffer asks only for the size needed.
    EXPECT_EQ(GetObjectW(f, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));
    LOGFONTW back{};
    EXPECT_EQ(GetObjectW(f, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfHeight, 15);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(std::u16string(back.lfFaceName), u"Nina");
    EXPECT_EQ(GetObjectType(f), static_cast<DWORD>(OBJ_FONT));
    SelectObject(dc, f);
    WCHAR face[LF_FACESIZE];
    // The count includes the terminating null: four letters and one.
    EXPECT_EQ(GetTextFaceW(dc, LF_FACESIZE, face), 5);
    EXPECT_EQ(std::u16string(face), u"Nina");
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST_F(GdiFont, ImpossibleHeightsAndNullFail) {
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    // INT32_MIN has no positive counterpart in 32 bits, so it can't simply be negated to get an em
    // size.
    for (LONG height : {LONG{100000}, LONG{-100000}, LONG{INT32_MIN}}) {
        LOGFONTW lf = Logfont(height);
        EXPECT_EQ(CreateFontIndirectW(&lf), nullptr) << height;
    }
}

} // namespace
