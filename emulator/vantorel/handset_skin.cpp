/*
 * Computes where the screen and the keys of the drawn handset lie, and converts between that
 * layout and window pixels. HandsetLayout builds the geometry once in unscaled units. WindowSize
 * and KeyAt multiply it by a scale, and FittingScale uses WindowSize to find the largest scale a
 * display can hold. Nothing here draws or keeps state, so drawing and hit testing agree as long as
 * both use the same layout and scale.
 */
#include "handset_skin.h"

#include "handset/screen.h"

namespace vantorel {
namespace {

// Compact enough that the handset at scale 2 (376 x 714) fits a 1024 x 768 display with
// its title bar, and the keys' labels stay readable there.
constexpr int kMargin = 6;
constexpr int kGap = 4;  // between the screen and the keys, and between key rows
constexpr int kPad = 48; // the direction pad's square
constexpr int kSoftWidth = 48;
constexpr int kSoftHeight = 16;
constexpr int kDigitWidth = 54;
constexpr int kDigitHeight = 15;
constexpr int kDigitGap = 3;

// RECT holds edges, not a size; right and bottom lie just outside the box.
RECT Box(int x, int y, int w, int h) {
    return RECT{x, y, x + w, y + h};
}

} // namespace

SkinLayout HandsetLayout() {
    using handset::screen::kHeight;
    using handset::screen::kWidth;
    SkinLayout layout;
    layout.screen = Box(kMargin, kMargin, kWidth, kHeight);
    layout.width = kWidth + 2 * kMargin;
    const int left = kMargin;
    const int right = kMargin + kWidth;
    const int top = kMargin + kHeight + kGap;

    auto add = [&](UINT vk, RECT rect, std::u16string label, std::u16string letters = u"",
                   KeyShape shape = KeyShape::Plain) {
        layout.keys.push_back({vk, rect, std::move(label), std::move(letters), shape});
    };
    add(VK_F1, Box(left, top, kSoftWidth, kSoftHeight), u"F1");
    add(VK_F2, Box(right - kSoftWidth, top, kSoftWidth, kSoftHeight), u"F2");
    // Its bottom edge is level with the pad's: 230 + 48 - 16 = 262, plus 16 gives 278.
    add(VK_ESCAPE, Box(right - kSoftWidth, top + kPad - kSoftHeight, kSoftWidth, kSoftHeight),
        u"Back");

    // The pad: four arms around the action key.
    const int cx = kMargin + kWidth / 2;
    // kPad must divide by 3, or the arms would not fill the square: 48 / 3 = 16.
    const int third = kPad / 3;
    const int padLeft = cx - kPad / 2;
    add(VK_UP, Box(padLeft + third, top, third, third), u"", u"", KeyShape::Up);
    add(VK_LEFT, Box(padLeft, top + third, third, third), u"", u"", KeyShape::Left);
    add(VK_RETURN, Box(padLeft + third, top + third, third, third), u"OK");
    add(VK_RIGHT, Box(padLeft + 2 * third, top + third, third, third), u"", u"", KeyShape::Right);
    add(VK_DOWN, Box(padLeft + third, top + 2 * third, third, third), u"", u"", KeyShape::Down);

    struct Digit {
        UINT vk;
        const char16_t* label;
        const char16_t* letters;
    };
    // For the digits the virtual-key code equals the character. Star and hash have no such code
    // and travel as F8 and F9.
    static const Digit kDigits[] = {
        {'1', u"1", u".,?!"}, {'2', u"2", u"abc"}, {'3', u"3", u"def"},   {'4', u"4", u"ghi"},
        {'5', u"5", u"jkl"},  {'6', u"6", u"mno"}, {'7', u"7", u"pqrs"},  {'8', u"8", u"tuv"},
        {'9', u"9", u"wxyz"}, {VK_F8, u"*", u"+"}, {'0', u"0", u"space"}, {VK_F9, u"#", u"Aa"},
    };
    const int digitsTop = top + kPad + kGap;
    // Spreads three keys over the screen's width: (176 - 162) / 2 + 54 = 61, so they start at 6,
    // 67 and 128 and the last ends at 182, flush with the screen.
    const int column = (kWidth - 3 * kDigitWidth) / 2 + kDigitWidth;
    for (int i = 0; i < 12; ++i) {
        const Digit& digit = kDigits[i];
        add(digit.vk,
            Box(left + (i % 3) * column, digitsTop + (i / 3) * (kDigitHeight + kDigitGap),
                kDigitWidth, kDigitHeight),
            digit.label, digit.letters);
    }
    layout.height = digitsTop + 4 * kDigitHeight + 3 * kDigitGap + kMargin;
    return layout;
}

SIZE WindowSize(const SkinLayout& layout, int scale) {
    using handset::screen::kHeight;
    using handset::screen::kWidth;
    if (scale >= kMinSkinScale) {
        return SIZE{layout.width * scale, layout.height * scale};
    }
    return SIZE{kWidth * scale, (kHeight + kLegendHeight) * scale};
}

int FittingScale(const SkinLayout& layout, SIZE usable, int titleBar, int maxScale) {
    // Scale 1 is never measured, as it is the answer when nothing larger fits. For 1024 x 768 and
    // a bar of 40, scale 3 needs 1071 + 40 in height and fails; scale 2 needs 754 and fits.
    for (int scale = maxScale; scale > 1; --scale) {
        const SIZE size = WindowSize(layout, scale);
        if (size.cx <= usable.cx && size.cy + titleBar <= usable.cy) {
            return scale;
        }
    }
    return 1;
}

std::optional<UINT> KeyAt(const SkinLayout& layout, int scale, int x, int y) {
    for (const SkinKey& key : layout.keys) {
        const RECT& r = key.rect;
        // The right and bottom edges are excluded, so a pixel on the border of two pad keys
        // belongs to one of them.
        if (x >= r.left * scale && x < r.right * scale && y >= r.top * scale &&
            y < r.bottom * scale) {
            return key.vk;
        }
    }
    return std::nullopt;
}

} // namespace vantorel
