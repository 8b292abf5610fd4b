/*
 * Checks DrawTextW on surfaces in memory, mostly by drawing one picture in two ways and comparing
 * every pixel: once with the flag or text in question and once with a plainer call that should
 * look the same. This needs no stored images and no knowledge of glyph shapes. Render gives each
 * picture a new white surface with its own DC, and Draw wraps it for a single call. Where no equal
 * picture exists, the tests use the bounds of the ink, pixel counts and the returned height.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "gdi_fixture.h"

namespace {

using gdi_test::InkBounds;
using handset::gdi::Surface;

// Draws on a fresh 120 x 60 white surface with a 17-pixel font selected.
class GdiDrawText : public gdi_test::SurfaceTest {
  protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        // The heights expected below rest on this size: one line takes 17 pixels, two take 34.
        UseFont(17);
    }

    // The DC draws into the local surface through a pointer, so it is deleted before the surface
    // is returned.
    Surface Render(const std::function<void(HDC)>& draw) {
        Surface s;
        s.Resize(kWidth, kHeight, gdi_test::kWhite);
        HDC other =
            handset::gdi::CreateSurfaceDC(&s, POINT{0, 0}, RECT{0, 0, kWidth, kHeight}, nullptr);
        SelectObject(other, font);
        draw(other);
        // Takes the shared font out of the DC before the DC goes away, so the font is not left
        // selected in it.
        SelectObject(other, GetStockObject(SYSTEM_FONT));
        handset::gdi::DeleteSurfaceDC(other);
        return s;
    }

    // The box is a copy, so nothing DrawTextW writes to it reaches the caller. Format 0 means top
    // left, several lines, prefixes handled and clipping to the box.
    Surface Draw(const std::u16string& text, RECT box, UINT format = 0) {
        return Render([&](HDC d) { DrawTextW(d, text.c_str(), -1, &box, format); });
    }
};

// Edges may coincide, since right and bottom are exclusive in both rectangles.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

TEST_F(GdiDrawText, ClipsToTheBoxUnlessToldNot) {
    const RECT box{10, 10, 40, 27};
    Surface clipped = Draw(u"Clipped text that is long", box);
    ASSERT_TRUE(gdi_test::HasInk(clipped));
    EXPECT_TRUE(Inside(InkBounds(clipped), box));
    Surface free = Draw(u"Clipped text that is long", box, DT_NOCLIP);
    // Asks for ink beyond x = 60, far more than a glyph leaning slightly over the edge could give.
    EXPECT_GT(InkBounds(free).right, box.right + 20);
}

TEST_F(GdiDrawText, ClipsToTheDcAndDrawsAtItsOrigin) {
    auto throughView = [&](RECT clip) {
        Surface s;
        s.Resize(kWidth, kHeight, gdi_test::kWhite);
        HDC view = handset::gdi::CreateSurfaceDC(&s, POINT{20, 5}, clip, nullptr);
        SelectObject(view, font);
        // Larger than the surface, so only the DC's own clip can cut the text.
        RECT box{0, 0, 200, 100};
        DrawTextW(view, u"Wide text through a view", -1, &box, 0);
        SelectObject(view, GetStockObject(SYSTEM_FONT));
        handset::gdi::DeleteSurfaceDC(view);
        return s;
    };
    // The clip is in surface coordinates, while the text box counts from the DC's origin at (20,
    // 5).
    const RECT clip{20, 5, 60, 30};
    Surface clipped = throughView(clip);
    Surface whole = throughView(RECT{0, 0, kWidth, kHeight});
    // Allows up to two pixels of empty space before the first glyph's ink.
    EXPECT_LE(InkBounds(whole).left, 22);
    EXPECT_GE(InkBounds(whole).top, 5);
    // Makes sure the text really runs past the clip; otherwise the comparison below would prove
    // nothing about the right edge.
    EXPECT_GT(InkBounds(whole).right, clip.right);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            ASSERT_EQ(clipped.At(x, y), in ? whole.At(x, y) : gdi_test::kWhite) << x << "," << y;
        }
}

TEST_F(GdiDrawText, AmpersandsAreMnemonicPrefixes) {
    const RECT box{0, 0, 120, 20};
    // A single ampersand vanishes and underlines the next character, and a pair draws one
    // ampersand. In "&&&Go" the first two give the visible one and the third underlines the G; at
    // the end of "Fil&" there is nothing to underline.
    struct Case {
        std::u16string text;
        std::u16string shown; // drawn without prefix handling
        bool underline;
    } cases[] = {
        {u"&File", u"File", true}, {u"&&File", u"&File", false}, {u"A&&B", u"A&B", false},
        {u"Fil&", u"Fil", false},  {u"&&&Go", u"&Go", true},
    };
    for (const Case& c : cases) {
        // Narrowing each unit to char works because the case texts are plain ASCII.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        Surface withPrefix = Draw(c.text, box);
        Surface plain = Draw(c.shown, box, DT_NOPREFIX);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        // Counted from the top of the surface, which works because the box starts at row 0.
        const int underlineRow = tm.tmAscent + 1;
        int differing = 0;
        int outsideUnderline = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (withPrefix.At(x, y) == plain.At(x, y))
                    continue;
                ++differing;
                // The two pictures may differ only by black pixels in the underline's row; any
                // other difference is counted here.
                outsideUnderline += y != underlineRow || withPrefix.At(x, y) != 0x000000;
            }
        EXPECT_EQ(outsideUnderline, 0);
        if (c.underline) {
            EXPECT_GT(differing, 3);
        } else {
            EXPECT_EQ(differing, 0);
        }
    }
    // DT_HIDEPREFIX still removes the ampersand but draws no underline, while DT_NOPREFIX shows
    // the ampersand as text.
    Surface hidden = Draw(u"&File", box, DT_HIDEPREFIX);
    EXPECT_EQ(hidden.pixels, Draw(u"File", box, DT_NOPREFIX).pixels);
    Surface literal = Draw(u"&File", box, DT_NOPREFIX);
    EXPECT_NE(literal.pixels, Draw(u"File", box, DT_NOPREFIX).pixels);
}

TEST_F(GdiDrawText, LineBreaksPutTheNextLineOneCellLower) {
    // The reference is made of two separate one-line calls in boxes stacked 17 pixels apart.
    Surface expected = Render([](HDC d) {
        RECT first{0, 0, 120, 17};
        RECT second{0, 17, 120, 34};
        DrawTextW(d, u"one", -1, &first, 0);
        DrawTextW(d, u"two", -1, &second, 0);
    });
    Surface firstOnly = Draw(u"one", RECT{0, 0, 120, 17});
    // A carriage return followed by a line feed counts as one break, not two.
    for (const std::u16string text : {u"one\ntwo", u"one\r\ntwo", u"one\rtwo"}) {
        SCOPED_TRACE(text.size());
        RECT tall{0, 0, 120, 60};
        RECT oneLine{0, 0, 120, 17};
        int drawn = 0;
        EXPECT_EQ(Render([&](HDC d) { drawn = DrawTextW(d, text.c_str(), -1, &tall, 0); }).pixels,
                  expected.pixels);
        EXPECT_EQ(drawn, 34);
        // In a box one line high the second line falls outside and is clipped away.
        EXPECT_EQ(
            Render([&](HDC d) { drawn = DrawTextW(d, text.c_str(), -1, &oneLine, 0); }).pixels,
            firstOnly.pixels);
        // The returned height includes the line that was clipped away.
        EXPECT_EQ(drawn, 34);
    }
    RECT tall{0, 0, 120, 60};
    int drawn = 0;
    Surface single =
        Render([&](HDC d) { drawn = DrawTextW(d, u"one\ntwo", -1, &tall, DT_SINGLELINE); });
    // With DT_SINGLELINE the line feed starts no new line, so the height is that of one.
    EXPECT_EQ(drawn, 17);
    EXPECT_LE(InkBounds(single).bottom, 17);
}

TEST_F(GdiDrawText, CountLimitsTheText) {
    RECT box{0, 0, 120, 20};
    // Only the first five units are drawn, although the string goes on.
    EXPECT_EQ(Render([&](HDC d) { DrawTextW(d, u"Hello there", 5, &box, 0); }).pixels,
              Draw(u"Hello", box).pixels);
    // Empty text returns 0 and leaves the picture equal to the fixture's untouched surface.
    EXPECT_EQ(Render([&](HDC d) { EXPECT_EQ(DrawTextW(d, u"", -1, &box, 0), 0); }).pixels,
              Surface(surface).pixels);
}

TEST_F(GdiDrawText, AlignsWithinTheBox) {
    const int w = Width(u"abc");
    // The box is 20 pixels higher than one line, so a centred line starts at row 10 and a
    // bottom-aligned one at row 20.
    const RECT box{0, 0, 100, 37};
    // The result is the distance from the box's top to the bottom of the text: 10 + 17 = 27 when
    // centred and 20 + 17 = 37 at the bottom.
    struct Case {
        UINT format;
        RECT same; // where format 0 draws the same picture
        int result;
    } cases[] = {
        {DT_RIGHT, {100 - w, 0, 100, 37}, 17},
        {DT_CENTER, {(100 - w) / 2, 0, 100, 37}, 17},
        {DT_SINGLELINE | DT_VCENTER, {0, 10, 100, 37}, 27},
        {DT_SINGLELINE | DT_BOTTOM, {0, 20, 100, 37}, 37},
        {DT_VCENTER, {0, 0, 100, 37}, 17}, // only a single line is centred
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        int result = 0;
        // DrawTextW takes a rectangle it may write to, so each case works on its own copy.
        RECT b = box;
        Surface aligned = Render([&](HDC d) { result = DrawTextW(d, u"abc", -1, &b, c.format); });
        EXPECT_EQ(result, c.result);
        RECT same = c.same;
        Surface plain = Render([&](HDC d) {
            RECT clip = same;
            DrawTextW(d, u"abc", -1, &clip, 0);
        });
        EXPECT_EQ(aligned.pixels, plain.pixels);
    }
}

TEST_F(GdiDrawText, CalcRectMeasuresWithoutDrawing) {
    // Far larger than the text, so the check shows the right and bottom edges being pulled in: the
    // right to the longest line, the bottom to two lines. Left and top stay as given.
    RECT box{5, 7, 300, 300};
    Surface s = Render(
        [&](HDC d) { EXPECT_EQ(DrawTextW(d, u"short\nlonger line", -1, &box, DT_CALCRECT), 34); });
    EXPECT_FALSE(gdi_test::HasInk(s));
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 7);
    EXPECT_EQ(box.right, 5 + Width(u"longer line"));
    EXPECT_EQ(box.bottom, 7 + 34);
}

TEST_F(GdiDrawText, WordBreakWrapsAtSpaces) {
    // The box is exactly as wide as the first two words, so they still fit; the space before
    // "gamma" becomes the break and is not drawn.
    const int w = Width(u"alpha beta");
    RECT box{0, 0, w, 60};
    int drawn = 0;
    Surface wrapped =
        Render([&](HDC d) { drawn = DrawTextW(d, u"alpha beta gamma", -1, &box, DT_WORDBREAK); });
    EXPECT_EQ(drawn, 34);
    EXPECT_EQ(wrapped.pixels, Draw(u"alpha beta\ngamma", box).pixels);

    // A word wider than the box keeps a line of its own, unless the edit-control rule breaks it.
    RECT narrow{0, 0, Width(u"abc"), 60};
    // Both pictures cut "abcdef" off at the edge of the box, and "gh" starts the second line.
    EXPECT_EQ(Render([&](HDC d) {
                  drawn = DrawTextW(d, u"abcdef gh", -1, &narrow, DT_WORDBREAK);
              }).pixels,
              Draw(u"abcdef\ngh", narrow).pixels);
    EXPECT_EQ(drawn, 34);
    // The box is exactly three letters wide, so the word is split after "abc" and takes two lines.
    EXPECT_EQ(Render([&](HDC d) {
                  drawn = DrawTextW(d, u"abcdef", -1, &narrow, DT_WORDBREAK | DT_EDITCONTROL);
              }).pixels,
              Draw(u"abc\ndef", narrow).pixels);
    EXPECT_EQ(drawn, 34);
}

TEST_F(GdiDrawText, EndEllipsisShortensALineThatDoesNotFit) {
    const std::u16string text = u"abcdefghijkl";
    // Exactly enough for five letters and the dots, so a sixth letter would not fit.
    const int room = Width(u"abcde...");
    RECT box{0, 0, room, 20};
    EXPECT_EQ(Draw(text, box, DT_END_ELLIPSIS).pixels, Draw(u"abcde...", box).pixels);
    // The full text fits here, and the flag must then change nothing.
    RECT wide{0, 0, 120, 20};
    EXPECT_EQ(Draw(text, wide, DT_END_ELLIPSIS).pixels, Draw(text, wide).pixels);
}

TEST_F(GdiDrawText, OpaqueModeFillsTheCellsAndTransparentModeNothing) {
    const COLORREF bk = RGB(255, 255, 0);
    const uint32_t bkPixel = handset::gdi::PixelFromColor(bk);
    const int w = Width(u"TEE");
    RECT box{4, 6, 120, 60};
    Surface opaque = Render([&](HDC d) {
        SetBkColor(d, bk);
        SetTextColor(d, RGB(0, 0, 255));
        SetBkMode(d, OPAQUE);
        DrawTextW(d, u"TEE", -1, &box, 0);
    });
    // The filled cells count as ink, so the bounds are the whole cell area: from the box's corner,
    // as wide as the text and 17 pixels high.
    EXPECT_EQ(InkBounds(opaque), (RECT{4, 6, 4 + w, 6 + 17}));
    EXPECT_GT(gdi_test::CountPixels(opaque, bkPixel), 0);
    EXPECT_GT(gdi_test::CountPixels(opaque, 0x0000FF),
              0); // full coverage is the text colour exactly

    // The background colour is set again, but transparent mode must not use it.
    Surface transparent = Render([&](HDC d) {
        SetBkColor(d, bk);
        SetBkMode(d, TRANSPARENT);
        DrawTextW(d, u"TEE", -1, &box, 0);
    });
    EXPECT_EQ(gdi_test::CountPixels(transparent, bkPixel), 0);
    EXPECT_TRUE(gdi_test::HasInk(transparent));
}

// No rectangle, no text despite a count of 3, and a value that is no DC: each returns 0.
TEST_F(GdiDrawText, BadArgumentsDrawNothing) {
    RECT box{0, 0, 50, 20};
    EXPECT_EQ(DrawTextW(dc, u"x", -1, nullptr, 0), 0);
    EXPECT_EQ(DrawTextW(dc, nullptr, 3, &box, 0), 0);
    EXPECT_EQ(DrawTextW(reinterpret_cast<HDC>(0x4242), u"x", -1, &box, 0), 0);
    // This is the surface behind the fixture's dc, which the first two calls were given.
    EXPECT_FALSE(gdi_test::HasInk(surface));
}

} // namespace
