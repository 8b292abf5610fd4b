/*
 * Checks text measurement through GetTextExtentExPointW and GetTextExtentPoint32W against sums of
 * single-character widths, so that no pixel width of the font is written down. The font is
 * selected before each test, and widths taken one character at a time, from whole-text calls and
 * from partial extents have to agree. Further cases cover surrogate pairs, the fit count, empty
 * and bad input, and a second DC.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "gdi_fixture.h"

namespace {

using gdi_test::Logfont;

class GdiMeasure : public gdi_test::SurfaceTest {
  protected:
    // The 17 passed here is the cell height that the tests expect back in size.cy, so the two have
    // to change together.
    void SetUp() override {
        SurfaceTest::SetUp();
        UseFont(17);
    }

    // Each code point measured on its own (a surrogate pair as its two units).
    std::vector<int> SingleAdvances(const std::u16string& text) {
        // The result has one entry per UTF-16 unit, so that advances[i] lines up with text[i]. A
        // pair puts its whole width at the high surrogate and 0 at the low one: x, U+1F600, y
        // gives {w(x), w(pair), 0, w(y)}.
        std::vector<int> advances;
        for (size_t i = 0; i < text.size(); ++i) {
            bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size();
            advances.push_back(Width(text.substr(i, pair ? 2 : 1)));
            if (pair)
                advances.push_back(0), ++i;
        }
        return advances;
    }
};

std::u16string LongBody() {
    std::u16string body;
    while (body.size() < 255)
        body += u"Meet me at the station at half past six, bring both tickets! ";
    body.resize(255);
    return body;
}

// Lengths and non-Latin characters at varied positions, so that every way through
// the measuring loop is taken.
const std::u16string kTexts[] = {
    u"a",
    u"Hello, world",
    u"Gr\u00FC\u00DFe \u00E0\u00E9\u00EE\u00F5\u00FC!",
    u"\u03A9\u03BC\u03AD\u03B3\u03B1 \u041F\u0440\u0438\u0432\u0435\u0442",
    u"ab\u20ACcdefg\u20AC",
    u"x\U0001F600y and more",
    LongBody(),
};

TEST_F(GdiMeasure, EveryPrefixIsTheSumOfItsAdvances) {
    for (const std::u16string& text : kTexts) {
        SCOPED_TRACE(std::string(text.begin(), text.begin() + std::min<size_t>(text.size(), 12)));
        std::vector<int> advances = SingleAdvances(text);
        int sum = 0;
        for (size_t n = 1; n <= text.size(); ++n) {
            // At a high surrogate the sum already holds the width of the whole pair, so the
            // comparison waits for the next n, where the low unit adds 0.
            sum += advances[n - 1];
            // A prefix that splits a surrogate pair ends in an unpaired unit of its own.
            if (text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00)
                continue;
            SIZE size{};
            ASSERT_TRUE(GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(n), 0, nullptr,
                                              nullptr, &size));
            EXPECT_EQ(size.cx, sum) << "prefix " << n;
            EXPECT_EQ(size.cy, 17);
        }
        std::vector<int> dx(text.size());
        SIZE size{};
        ASSERT_TRUE(GetTextExtentExPointW(dc, text.c_str(), static_cast<int>(text.size()), 0,
                                          nullptr, dx.data(), &size));
        int cumulative = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            cumulative += advances[i];
            EXPECT_EQ(dx[i], cumulative) << i;
        }
        EXPECT_EQ(size.cx, sum);
    }
}

// Prefixes measured in any order, after other texts that share their start, and ending
// inside a surrogate pair, measure what the same units measure with partial extents
// asked for (which are summed afresh).
TEST_F(GdiMeasure, PrefixesInAnyOrderMeasureAsFreshOnes) {
    // The pairs U+1F600 and U+1F602 start with the same high surrogate, so the two texts agree in
    // their first four units and part at the fifth, inside a pair.
    const std::u16string text = u"ab\u4f60\U0001F600c\U0001F44D\U0001F44Dd e";
    const std::u16string other = u"ab\u4f60\U0001F602zz";
    auto fresh = [&](const std::u16string& s, int n) {
        // One element more than n keeps dx.data() from being null at n = 0, which would turn this
        // into the plain call.
        std::vector<int> dx(static_cast<size_t>(n) + 1);
        SIZE size{};
        EXPECT_TRUE(GetTextExtentExPointW(dc, s.c_str(), n, 0, nullptr, dx.data(), &size));
        return size.cx;
    };
    auto plain = [&](const std::u16string& s, int n) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentExPointW(dc, s.c_str(), n, 0, nullptr, nullptr, &size));
        return size.cx;
    };
    const int length = static_cast<int>(text.size());
    std::vector<int> order;
    for (int n = 0; n <= length; ++n)
        order.push_back(n);
    for (int n = length; n >= 0; --n)
        order.push_back(n);
    // With 13 units this mixes both ends: 0, 13, 3, 10, 6, 7, 9, 4, 12, 1. Lengths 4, 7 and 9 end
    // inside a pair.
    for (int n = 0; n <= length; n += 3)
        order.push_back(n), order.push_back(length - n);
    for (int n : order) {
        EXPECT_EQ(plain(text, n), fresh(text, n)) << "prefix " << n;
        const int m = std::min(n, static_cast<int>(other.size()));
        EXPECT_EQ(plain(other, m), fresh(other, m)) << "other prefix " << m;
    }
}

TEST_F(GdiMeasure, PrintableCharactersTakeRoom) {
    for (char16_t c : std::u16string(u"il. MW@\u00E9\u20AC\u0416"))
        EXPECT_GT(Width(std::u16string(1, c)), 0) << int(c);
    EXPECT_GT(Width(u"MMMM"), Width(u"iiii"));
}

// The fit is the longest prefix whose extent does not exceed the maximum: exactly the width of
// "Hel" gives 3, and one pixel less gives 2. A maximum beyond the whole text stops at its 11
// characters.
TEST_F(GdiMeasure, FitCountsTheCharactersWithinTheMaximum) {
    const std::u16string text = u"Hello world";
    const int first3 = Width(text.substr(0, 3));
    struct Case {
        int maxExtent;
        int fit;
    } cases[] = {{0, 0}, {first3 - 1, 2}, {first3, 3}, {Width(text), 11}, {100000, 11}};
    for (const Case& c : cases) {
        int fit = -1;
        SIZE size{};
        ASSERT_TRUE(GetTextExtentExPointW(dc, text.c_str(), 11, c.maxExtent, &fit, nullptr, &size));
        EXPECT_EQ(fit, c.fit) << c.maxExtent;
        // The limit bounds the fit alone; the size is still that of the whole text.
        EXPECT_EQ(size.cx, Width(text));
    }
}

TEST_F(GdiMeasure, EmptyTextHasTheCellHeightAndBadArgumentsFail) {
    SIZE size{-1, -1};
    ASSERT_TRUE(GetTextExtentExPointW(dc, u"x", 0, 0, nullptr, nullptr, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 17);
    // A null text is accepted while the count is 0 and refused as soon as characters are asked
    // for.
    ASSERT_TRUE(GetTextExtentExPointW(dc, nullptr, 0, 0, nullptr, nullptr, &size));
    EXPECT_FALSE(GetTextExtentExPointW(dc, u"abc", -1, 0, nullptr, nullptr, &size));
    EXPECT_FALSE(GetTextExtentExPointW(dc, nullptr, 3, 0, nullptr, nullptr, &size));
    EXPECT_FALSE(
        GetTextExtentExPointW(reinterpret_cast<HDC>(0x999), u"abc", 3, 0, nullptr, nullptr, &size));
    EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"abc", 3, &size));
}

TEST_F(GdiMeasure, SameFontGivesTheSameWidthsOnAnyDC) {
    const std::u16string text = LongBody();
    const int here = Width(text);
    handset::gdi::Surface other;
    other.Resize(10, 10);
    HDC second = handset::gdi::CreateSurfaceDC(&other, POINT{3, 3}, RECT{0, 0, 10, 10}, nullptr);
    LOGFONTW lf = Logfont(17, FW_NORMAL, u"nina");
    HFONT f = CreateFontIndirectW(&lf);
    SelectObject(second, f);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(second, text.c_str(), static_cast<int>(text.size()), &size));
    EXPECT_EQ(size.cx, here);
    SelectObject(second, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    handset::gdi::DeleteSurfaceDC(second);
}

} // namespace
