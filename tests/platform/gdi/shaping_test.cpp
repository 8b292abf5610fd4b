// Text that needs shaping: each script's clusters drawn from a face that has them,
// with no missing glyph, measured as drawn, and right-to-left text set from the right.
#include <gtest/gtest.h>
#include <wcrt.h>
#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "font_face.h"
#include "gdi_fixture.h"
#include "gdi_state.h"
#include "glyph_source.h"

namespace {

using handset::gdi::FontFace;
using handset::gdi::GlyphSource;
using handset::gdi::ShapedText;

class GdiShaping : public gdi_test::SurfaceTest {
  protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        LOGFONTW lf = gdi_test::Logfont(17);
        font = CreateFontIndirectW(&lf);
        ASSERT_NE(font, nullptr);
        SelectObject(dc, font);
    }

    // The font's source, as the drawing calls use it (under the drawing lock).
    const ShapedText& Shaped(const std::u16string& text) {
        std::lock_guard lock(handset::gdi::GdiMutex());
        GlyphSource& source = *handset::gdi::FindObject(font)->font->glyphs;
        return source.Shaped(text);
    }

    bool IsMissingGlyph(FontFace* face, unsigned index) {
        std::lock_guard lock(handset::gdi::GdiMutex());
        const handset::gdi::Glyph& glyph = face->GlyphAt(index);
        const handset::gdi::Glyph& missing = face->GlyphAt(0);
        return index == 0 || (glyph.width == missing.width && glyph.rows == missing.rows &&
                              glyph.coverage == missing.coverage);
    }

    long CalcWidth(const std::u16string& text) {
        RECT calc{0, 0, 1000, 100};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &calc,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        return calc.right;
    }
};

struct ShapingCase {
    const char* name;
    std::u16string text;
    int glyphs; // the glyphs it is drawn with
    const char* file;
};

void PrintTo(const ShapingCase& c, std::ostream* os) {
    *os << c.name;
}

const ShapingCase kShapingCases[] = {
    // Consonant, virama, consonant: one conjunct.
    {"DevanagariConjunct", u"\u0915\u094D\u0937", 1, "NotoSansDevanagari-Regular.ttf"},
    {"BengaliWord", u"\u09AC\u09BE\u0982\u09B2\u09BE", 5, "NotoSansBengali-Regular.ttf"},
    // A two-part vowel sign around its consonant.
    {"TamilSplitVowel", u"\u0B95\u0BCA", 3, "NotoSansTamil-Regular.ttf"},
    {"ThaiMarksOnTheirBase", u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", 6,
     "NotoSansThai-Regular.ttf"},
    {"KhmerSubscript", u"\u179F\u17D2\u178F", 2, "NotoSansKhmer-Regular.ttf"},
    {"Ethiopic", u"\u1230\u120B\u121D", 3, "NotoSansEthiopic-Regular.ttf"},
    {"Armenian", u"\u0532\u0561\u0580\u0565\u0582", 5, "DejaVuSansCondensed.ttf"},
    {"Georgian", u"\u10D2\u10D0\u10DB\u10D0", 4, "DejaVuSansCondensed.ttf"},
    {"ArabicJoined", u"\u0645\u0631\u062D\u0628\u0627", 5, "DejaVuSansCondensed.ttf"},
    {"Hebrew", u"\u05E9\u05DC\u05D5\u05DD", 4, "DejaVuSansCondensed.ttf"},
    {"Flag", u"\U0001F1E9\U0001F1EA", 1, "NotoColorEmoji.ttf"},
    {"FamilyZwjSequence", u"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1, "NotoColorEmoji.ttf"},
    {"SkinTone", u"\U0001F44D\U0001F3FD", 1, "NotoColorEmoji.ttf"},
    {"KeycapSequence", u"1\uFE0F\u20E3", 1, "NotoColorEmoji.ttf"},
};

class GdiShapingScripts : public GdiShaping, public ::testing::WithParamInterface<ShapingCase> {};

// Every glyph is a real one of its face (not the missing-glyph box), the text is as wide
// measured as laid out, and the UI record names the face it came from.
TEST_P(GdiShapingScripts, DrawnWithTheFacesGlyphsAndMeasuredAsDrawn) {
    const ShapingCase& c = GetParam();
    const ShapedText& shaped = Shaped(c.text);
    EXPECT_EQ(static_cast<int>(shaped.glyphs.size()), c.glyphs);
    for (const auto& glyph : shaped.glyphs)
        EXPECT_FALSE(IsMissingGlyph(glyph.face, glyph.index)) << "glyph " << glyph.index;

    SIZE size{};
    std::vector<int> dx(c.text.size());
    ASSERT_TRUE(GetTextExtentExPointW(dc, c.text.c_str(), static_cast<int>(c.text.size()), 0,
                                      nullptr, dx.data(), &size));
    EXPECT_GT(size.cx, 0);
    EXPECT_EQ(CalcWidth(c.text), size.cx);
    EXPECT_EQ(dx.back(), size.cx);

    Clear();
    RECT box{10, 10, kWidth, kHeight};
    DrawTextW(dc, c.text.c_str(), static_cast<int>(c.text.size()), &box, DT_NOPREFIX | DT_NOCLIP);
    ASSERT_TRUE(gdi_test::HasInk(surface));
    RECT ink = gdi_test::InkBounds(surface);
    // Marks may reach a little beyond their base, never far.
    EXPECT_GE(ink.left, 10 - 3);
    EXPECT_LE(ink.right, 10 + size.cx + 3);

    auto drawn = handset::gdi::DrawnTexts(owner);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NE(std::find(drawn[0].files.begin(), drawn[0].files.end(), c.file), drawn[0].files.end())
        << drawn[0].files.front();

    // A fit never ends inside a cluster.
    for (int limit = 0; limit <= size.cx; ++limit) {
        int fit = -1;
        ASSERT_TRUE(GetTextExtentExPointW(dc, c.text.c_str(), static_cast<int>(c.text.size()),
                                          limit, &fit, nullptr, &size));
        EXPECT_EQ(static_cast<size_t>(fit), CharacterCut(c.text.c_str(), static_cast<size_t>(fit)))
            << "limit " << limit;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, GdiShapingScripts, ::testing::ValuesIn(kShapingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A line is set in the direction of its first strong character: an Arabic line starts
// at the right, with a Latin word in it still left to right; a Latin line that holds
// Arabic starts at the left.
TEST_F(GdiShaping, ALineRunsInTheDirectionOfItsFirstStrongCharacter) {
    struct Case {
        const char* name;
        std::u16string text;
        bool rightToLeft;
    };
    const Case cases[] = {
        {"Arabic", u"\u0645\u0631\u062D\u0628\u0627 abc", true},
        // A bracket before the first strong character goes with the line's direction.
        {"ArabicInBrackets", u"(\u0645\u0631\u062D\u0628\u0627) abc", true},
        {"Latin", u"abc \u0645\u0631\u062D\u0628\u0627", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShapedText& shaped = Shaped(c.text);
        ASSERT_FALSE(shaped.glyphs.empty());
        // The glyph of the first character, and the Latin word's.
        long first = -1;
        std::vector<long> latin; // x of a, b, c
        for (const auto& glyph : shaped.glyphs) {
            if (glyph.cluster == 0)
                first = glyph.x;
            if (c.text[static_cast<size_t>(glyph.cluster)] >= u'a' &&
                c.text[static_cast<size_t>(glyph.cluster)] <= u'c')
                latin.push_back(glyph.x);
        }
        ASSERT_GE(first, 0);
        long rightmost = 0;
        long leftmost = shaped.glyphs.front().x;
        for (const auto& glyph : shaped.glyphs) {
            rightmost = std::max(rightmost, glyph.x);
            leftmost = std::min(leftmost, glyph.x);
        }
        EXPECT_EQ(first, c.rightToLeft ? rightmost : leftmost);
        ASSERT_EQ(latin.size(), 3u);
        EXPECT_TRUE(std::is_sorted(latin.begin(), latin.end()));
    }
}

// Hebrew letters take the same shapes alone and in a word, so the word drawn whole is
// its letters drawn one by one from the right.
TEST_F(GdiShaping, HebrewWordIsItsLettersFromTheRight) {
    const std::u16string word = u"\u05E9\u05DC\u05D5\u05DD";
    SetBkMode(dc, TRANSPARENT);
    Clear();
    RECT box{4, 4, kWidth, kHeight};
    DrawTextW(dc, word.c_str(), static_cast<int>(word.size()), &box, DT_NOCLIP);
    const std::vector<uint32_t> whole = surface.pixels;
    Clear();
    long right = 4 + CalcWidth(word);
    for (char16_t letter : word) {
        const std::u16string one(1, letter);
        right -= CalcWidth(one);
        RECT at{static_cast<LONG>(right), 4, kWidth, kHeight};
        DrawTextW(dc, one.c_str(), 1, &at, DT_NOCLIP);
    }
    EXPECT_EQ(right, 4);
    EXPECT_EQ(surface.pixels, whole);
}

} // namespace
