// The program's three fonts on the handset's screens: their sizes, the fixed boxes
// their texts must fit, and characters of other scripts drawn from fallback faces.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "gdi_fixture.h"

namespace {

using gdi_test::Logfont;

// NormalFont, SmallFont and BoldFont: 13 points at 96 dots per inch, 2 less, 1 less.
enum class ProgramFont { Normal, Small, Bold };

LOGFONTW ProgramLogfont(ProgramFont font) {
    switch (font) {
    case ProgramFont::Normal: return Logfont(17, FW_NORMAL);
    case ProgramFont::Small: return Logfont(15, FW_NORMAL);
    case ProgramFont::Bold: return Logfont(16, FW_BOLD);
    }
    return {};
}

class HandsetFonts : public gdi_test::SurfaceTest {
  protected:
    void Use(ProgramFont which) {
        LOGFONTW lf = ProgramLogfont(which);
        if (font) {
            SelectObject(dc, GetStockObject(SYSTEM_FONT));
            DeleteObject(font);
        }
        font = CreateFontIndirectW(&lf);
        ASSERT_NE(font, nullptr);
        SelectObject(dc, font);
    }

    int Em() {
        TEXTMETRICW tm{};
        EXPECT_TRUE(GetTextMetricsW(dc, &tm));
        return tm.tmHeight - tm.tmInternalLeading;
    }

    // What the program's preview rule does: the number of units of `text` whose width
    // stays under `limit`, from GetTextExtentExPointW's fit count.
    int Fit(const std::u16string& text, int limit) {
        int fit = -1;
        SIZE size{};
        EXPECT_TRUE(GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), limit,
                                          &fit, nullptr, &size));
        return fit;
    }

    // The pixels of `text` drawn alone at the top left of a cleared surface.
    std::vector<uint32_t> Drawn(const std::u16string& text) {
        Clear();
        RECT box{0, 0, kWidth, kHeight};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_NOPREFIX);
        return surface.pixels;
    }
};

// Each font's em is the largest whose cell fits its height, so the fonts keep the
// order of their heights; the bold one is no smaller than its height asks for.
TEST_F(HandsetFonts, EmSizesFollowTheHeightsInOrder) {
    Use(ProgramFont::Small);
    const int small = Em();
    Use(ProgramFont::Bold);
    const int bold = Em();
    Use(ProgramFont::Normal);
    const int normal = Em();
    EXPECT_EQ(small, 12);
    EXPECT_EQ(bold, 13);
    EXPECT_EQ(normal, 14);
    EXPECT_LT(small, bold);
    EXPECT_LT(bold, normal);
}

struct FitCase {
    const char* name;
    std::vector<std::u16string> texts;
    ProgramFont font;
    int box; // pixels wide
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

// A list item's date or time box is 34 pixels wide (in the font of a read or an unread
// item), the read view's header lines 173, the compose screen's "To:" label 18 and its
// counter 50.
const FitCase kFitCases[] = {
    {"ListDate", {u"12/31", u"10/28", u"12/28"}, ProgramFont::Normal, 34},
    {"ListDateUnread", {u"12/31", u"10/28", u"12/28"}, ProgramFont::Bold, 34},
    {"ListTime", {u"23:59", u"10:08", u"0:0"}, ProgramFont::Normal, 34},
    {"ListTimeUnread", {u"23:59", u"10:08", u"0:0"}, ProgramFont::Bold, 34},
    {"FromLine", {u"From: Anna Keller <+15550142>"}, ProgramFont::Small, 173},
    {"ToLabel", {u"To:"}, ProgramFont::Normal, 18},
    {"SentLine",
     {u"Sent: 12/31/2024 23:59:59", u"Sent: 10/28/2099 18:48:58"},
     ProgramFont::Normal,
     173},
    {"Counter", {u"100/480", u"479/480", u"480/480"}, ProgramFont::Small, 50},
};

class HandsetFontsFit : public HandsetFonts, public ::testing::WithParamInterface<FitCase> {};

TEST_P(HandsetFontsFit, TextFitsItsBox) {
    const FitCase& c = GetParam();
    Use(c.font);
    for (const std::u16string& text : c.texts) {
        SIZE size{};
        ASSERT_TRUE(GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), 0,
                                          nullptr, nullptr, &size));
        EXPECT_LE(size.cx, c.box) << std::string(text.begin(), text.end());
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, HandsetFontsFit, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ScriptCase {
    const char* name;
    std::u16string text;
    const char* fallbackFile;
};

const ScriptCase kScripts[] = {
    {"Chinese", u"\u4f60\u597d\u4e16\u754c", "wqy-microhei.ttc"},
    {"Japanese", u"\u3053\u3093\u306b\u3061\u306f", "wqy-microhei.ttc"},
    {"Korean", u"\uc548\ub155\ud558\uc138\uc694", "wqy-microhei.ttc"},
    {"Emoji", u"\U0001F600\U0001F44D\U0001F389", "NotoColorEmoji.ttf"},
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class HandsetFontsScripts : public HandsetFonts,
                            public ::testing::WithParamInterface<ScriptCase> {};

// Every character is drawn from a face that has it: no glyph is the missing-glyph box
// (the drawing of a character no installed face has), each takes room, and the record
// names the fallback file beside the text's own.
TEST_P(HandsetFontsScripts, DrawnFromAFallbackWithoutMissingGlyphs) {
    const ScriptCase& c = GetParam();
    for (ProgramFont which : {ProgramFont::Normal, ProgramFont::Bold}) {
        Use(which);
        const std::vector<uint32_t> missing = Drawn(u"\U0010FFFD");
        ASSERT_TRUE(gdi_test::HasInk(surface)) << "the missing glyph is a box";
        std::vector<std::u16string> characters;
        for (size_t i = 0; i < c.text.size(); ++i) {
            bool pair = c.text[i] >= 0xD800 && c.text[i] < 0xDC00;
            characters.push_back(c.text.substr(i, pair ? 2 : 1));
            i += pair;
        }
        for (const std::u16string& character : characters) {
            EXPECT_GT(Width(character), 0);
            std::vector<uint32_t> pixels = Drawn(character);
            EXPECT_TRUE(gdi_test::HasInk(surface));
            EXPECT_NE(pixels, missing) << "character " << characters.size();
        }
        handset::gdi::ClearDrawnTexts(owner);
        const std::u16string mixed = u"Hi " + c.text;
        Drawn(mixed);
        auto drawn = handset::gdi::DrawnTexts(owner);
        ASSERT_EQ(drawn.size(), 1u);
        ASSERT_EQ(drawn[0].files.size(), 2u);
        EXPECT_EQ(drawn[0].files[1], c.fallbackFile);
        EXPECT_EQ(drawn[0].face, "Nina");
    }
}

INSTANTIATE_TEST_SUITE_P(Fallback, HandsetFontsScripts, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

// Measuring takes the fallback's advances, as drawing does: a mixed text's width is the
// sum of its characters', and a fit never ends inside a surrogate pair.
TEST_F(HandsetFonts, MixedTextMeasuresAsItDrawsAndFitsWholeCharacters) {
    Use(ProgramFont::Normal);
    const std::u16string text = u"ab\u4f60\U0001F600c\uc548\U0001F44Dd";
    int sum = 0;
    std::vector<int> ends; // width after each whole character, with its unit count
    std::vector<int> unitsAfter;
    for (size_t i = 0; i < text.size(); ++i) {
        bool pair = text[i] >= 0xD800 && text[i] < 0xDC00;
        sum += Width(text.substr(i, pair ? 2 : 1));
        i += pair;
        ends.push_back(sum);
        unitsAfter.push_back(static_cast<int>(i + 1));
    }
    EXPECT_EQ(Width(text), sum);
    RECT calc{0, 0, 500, 100};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.right, sum);
    for (size_t k = 0; k < ends.size(); ++k) {
        EXPECT_EQ(Fit(text, ends[k]), unitsAfter[k]) << "up to character " << k;
        // One pixel short of a character's end leaves that character out whole.
        EXPECT_EQ(Fit(text, ends[k] - 1), k == 0 ? 0 : unitsAfter[k - 1]) << "before " << k;
    }
}

// A colour emoji is scaled to the line: it keeps its own colours whatever the text
// colour, and stays within the cell.
TEST_F(HandsetFonts, ColourEmojiIsScaledIntoTheCell) {
    for (ProgramFont which : {ProgramFont::Small, ProgramFont::Bold, ProgramFont::Normal}) {
        Use(which);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        SetTextColor(dc, RGB(0, 0, 0));
        Clear();
        RECT box{0, 10, kWidth, kHeight};
        DrawTextW(dc, u"\U0001F44D", -1, &box, DT_NOCLIP);
        RECT ink = gdi_test::InkBounds(surface);
        EXPECT_GE(ink.top, 10);
        EXPECT_LE(ink.bottom, 10 + tm.tmHeight);
        EXPECT_GE(ink.bottom - ink.top, tm.tmHeight - tm.tmInternalLeading - 2);
        int coloured = 0;
        for (uint32_t p : surface.pixels) {
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 64;
        }
        EXPECT_GT(coloured, 10);
    }
}

// A character that no installed face has stays the text face's missing glyph, and the
// record names only that face.
TEST_F(HandsetFonts, CharacterNoFaceHasIsTheMissingGlyphOfTheTextFace) {
    Use(ProgramFont::Normal);
    Drawn(u"\U0010FFFD");
    auto drawn = handset::gdi::DrawnTexts(owner);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].files, std::vector<std::string>{"DejaVuSansCondensed.ttf"});
    EXPECT_GT(Width(u"\U0010FFFD"), 0);
}

} // namespace
