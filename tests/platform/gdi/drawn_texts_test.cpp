/*
 * Checks the record of drawn texts that is kept for a window beside the pixels. Text calls through
 * a DC add entries under the DC's window, paint that covers an entry's whole box takes it out
 * again, and DrawnTexts reads the list back in drawing order. The tests draw through the fixture's
 * dc, whose entries are filed under owner; where a second window or none is needed, they make
 * further DCs on the same surface.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "gdi_fixture.h"

namespace {

using handset::gdi::DrawnText;
using handset::gdi::DrawnTexts;

class GdiDrawnTexts : public gdi_test::SurfaceTest {};

// The list is read after both calls, with the font and background mode changed in between, so the
// first entry must hold the state at the time of its own call.
TEST_F(GdiDrawnTexts, EachDrawTextIsRecordedAsGiven) {
    UseFont(16, FW_BOLD);
    SetTextColor(dc, RGB(150, 75, 150));
    SetBkColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, TRANSPARENT);
    RECT sender{1, 0, 138, 18};
    DrawTextW(dc, u"Anna &Berg", -1, &sender, 0);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, OPAQUE);
    RECT preview{1, 18, 155, 36};
    DrawTextW(dc, u"Line one\nline two, not shown", 8, &preview, DT_SINGLELINE);

    std::vector<DrawnText> texts = DrawnTexts(owner);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, u"Anna &Berg");
    EXPECT_EQ(texts[0].rect, sender);
    EXPECT_EQ(texts[0].color, RGB(150, 75, 150));
    EXPECT_EQ(texts[0].bkcolor, RGB(1, 2, 3));
    EXPECT_EQ(texts[0].bkmode, TRANSPARENT);
    EXPECT_EQ(texts[0].face, "Nina");
    EXPECT_EQ(texts[0].height, 16);
    EXPECT_EQ(texts[0].weight, FW_BOLD);
    EXPECT_EQ(texts[1].text, u"Line one");
    EXPECT_EQ(texts[1].rect, preview);
    EXPECT_EQ(texts[1].bkmode, OPAQUE);
    EXPECT_EQ(texts[1].face, "System");
    EXPECT_EQ(texts[1].height, 17);
    EXPECT_EQ(texts[1].weight, FW_NORMAL);
}

// What the dump reports is what reached the screen: a text clipped away did not.
TEST_F(GdiDrawnTexts, TextClippedAwayAndMeasuringAreNotRecordedButAnEmptyTextIs) {
    RECT outside{500, 500, 600, 520};
    DrawTextW(dc, u"far away", -1, &outside, 0);
    RECT empty{10, 10, 10, 10};
    // An empty text leaves no ink either, yet it gets an entry; the HasInk check below shows that
    // the entry does not depend on pixels.
    DrawTextW(dc, u"", 0, &empty, 0);
    RECT calc{0, 0, 100, 100};
    DrawTextW(dc, u"only measured", -1, &calc, DT_CALCRECT);
    EXPECT_FALSE(gdi_test::HasInk(surface));
    std::vector<DrawnText> texts = DrawnTexts(owner);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u"");
}

TEST_F(GdiDrawnTexts, KeptPerWindowUntilClearedOrForgotten) {
    const HWND second = gdi_test::FakeWindow(0x5678);
    // The origin is 20 rows down, so a box drawn through this DC lands on surface rows 20 to 37
    // while its entry keeps 0 to 18.
    HDC other =
        handset::gdi::CreateSurfaceDC(&surface, POINT{0, 20}, RECT{0, 20, kWidth, kHeight}, second);
    HDC anonymous =
        handset::gdi::CreateSurfaceDC(&surface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight}, nullptr);
    RECT box{0, 0, 50, 18};
    DrawTextW(dc, u"first", -1, &box, 0);
    DrawTextW(other, u"second", -1, &box, 0);
    // This lands on the same pixels as "first", but with no window behind the DC it neither adds
    // an entry nor disturbs the owner's.
    DrawTextW(anonymous, u"nobody's", -1, &box, 0);
    ASSERT_EQ(DrawnTexts(owner).size(), 1u);
    ASSERT_EQ(DrawnTexts(second).size(), 1u);
    EXPECT_EQ(DrawnTexts(second)[0].text, u"second");
    EXPECT_EQ(DrawnTexts(second)[0].rect, box); // the window's own coordinates
    EXPECT_TRUE(DrawnTexts(nullptr).empty());

    handset::gdi::ClearDrawnTexts(owner);
    EXPECT_TRUE(DrawnTexts(owner).empty());
    EXPECT_EQ(DrawnTexts(second).size(), 1u);
    handset::gdi::ForgetWindow(second);
    EXPECT_TRUE(DrawnTexts(second).empty());
    DrawTextW(dc, u"again", -1, &box, 0);
    EXPECT_EQ(DrawnTexts(owner).size(), 1u);
    handset::gdi::DeleteSurfaceDC(other);
    handset::gdi::DeleteSurfaceDC(anonymous);
}

TEST_F(GdiDrawnTexts, AFillOverTheWholeBoxPaintsTheTextAway) {
    RECT top{0, 0, 100, 18};
    RECT bottom{0, 18, 100, 36};
    DrawTextW(dc, u"top", -1, &top, 0);
    DrawTextW(dc, u"bottom", -1, &bottom, 0);
    // Both boxes are 100 wide and this fill stops at 50, so both texts are still partly uncovered
    // and their entries stay.
    RECT part{0, 0, 50, 36};
    FillRect(dc, &part, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(DrawnTexts(owner).size(), 2u);
    RECT hollow{0, 0, 100, 18};
    FillRect(dc, &hollow, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(DrawnTexts(owner).size(), 2u);
    RECT item{0, 0, 120, 18};
    FillRect(dc, &item, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    std::vector<DrawnText> texts = DrawnTexts(owner);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u"bottom");

    // An opaque text background and a filled rectangle paint over texts as well.
    DrawTextW(dc, u"top again", -1, &top, 0);
    ExtTextOutW(dc, 0, 18, ETO_OPAQUE, &part, nullptr, 0, nullptr);
    ASSERT_EQ(DrawnTexts(owner).size(), 2u);
    RECT lower{0, 18, 120, 36};
    ExtTextOutW(dc, 0, 18, ETO_OPAQUE, &lower, nullptr, 0, nullptr);
    ASSERT_EQ(DrawnTexts(owner).size(), 1u);
    EXPECT_EQ(DrawnTexts(owner)[0].text, u"top again");
    // The outline counts as cover too: the inside alone starts at 1, 1 and would miss the box's
    // first row and column.
    Rectangle(dc, 0, 0, 120, 18);
    EXPECT_TRUE(DrawnTexts(owner).empty());
}

TEST_F(GdiDrawnTexts, TextOutsAreRecordedWithTheirCell) {
    UseFont(17);
    const int w = Width(u"Hi");
    // TextOutW takes a point and no box, so the entry's box is built from the measured width and
    // the font height: 17 rows from 6 end at 23. With ETO_CLIPPED, the given rectangle is recorded
    // instead.
    ASSERT_TRUE(TextOutW(dc, 5, 6, u"Hi", 2));
    RECT clip{0, 30, 40, 50};
    ASSERT_TRUE(ExtTextOutW(dc, 2, 31, ETO_CLIPPED, &clip, u"Clipped", 7, nullptr));
    std::vector<DrawnText> texts = DrawnTexts(owner);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, u"Hi");
    EXPECT_EQ(texts[0].rect, (RECT{5, 6, 5 + w, 6 + 17}));
    EXPECT_EQ(texts[1].text, u"Clipped");
    EXPECT_EQ(texts[1].rect, clip);
    EXPECT_TRUE(gdi_test::InkBounds(surface).bottom <= 50);
}

} // namespace
