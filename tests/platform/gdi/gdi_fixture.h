// A surface with a DC on it, and helpers to look at what was drawn.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "handset/surface.h"

// Lets EXPECT_EQ compare rectangles, and PrintTo below makes a failure readable. Both stand
// outside gdi_test because googletest finds them through the namespace of RECT.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace gdi_test {

constexpr uint32_t kWhite = 0xFFFFFF;

// No window is created; the number only serves to tell one handle from another.
inline HWND FakeWindow(uintptr_t n) {
    return reinterpret_cast<HWND>(n);
}

inline LOGFONTW Logfont(LONG height, LONG weight = FW_NORMAL, const char16_t* face = u"Nina") {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    // Stops one short of LF_FACESIZE, so a long name is cut and the zeroed structure still ends it
    // with a null.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = face[i];
    return lf;
}

// The smallest rectangle holding every pixel that differs from `background`.
inline RECT InkBounds(const handset::gdi::Surface& s, uint32_t background = kWhite) {
    // Starts inside out, so that any pixel narrows it. A single one at (3, 4) gives {3, 4, 4, 5},
    // with right and bottom exclusive; a blank surface keeps left at its width and right at 0.
    RECT r{s.width, s.height, 0, 0};
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.At(x, y) != background) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

inline bool HasInk(const handset::gdi::Surface& s, uint32_t background = kWhite) {
    RECT r = InkBounds(s, background);
    // Relies on a blank surface giving a right edge of 0.
    return r.right > r.left;
}

inline int CountPixels(const handset::gdi::Surface& s, uint32_t pixel) {
    int n = 0;
    for (uint32_t p : s.pixels)
        n += p == pixel;
    return n;
}

class SurfaceTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 60;

    void SetUp() override {
        surface.Resize(kWidth, kHeight, kWhite);
        dc = handset::gdi::CreateSurfaceDC(&surface, POINT{0, 0}, RECT{0, 0, kWidth, kHeight},
                                           owner);
        ASSERT_NE(dc, nullptr);
    }
    // The font leaves the DC before it is deleted, and the DC goes before the surface it draws on.
    // Forgetting the owner matters because every test uses the same handle.
    void TearDown() override {
        if (font) {
            SelectObject(dc, GetStockObject(SYSTEM_FONT));
            DeleteObject(font);
        }
        handset::gdi::DeleteSurfaceDC(dc);
        handset::gdi::ForgetWindow(owner);
    }

    // Creates a font and selects it into the fixture's DC.
    void UseFont(LONG height, LONG weight = FW_NORMAL) {
        // `font` holds one handle for TearDown, so a test that needs several fonts deletes each
        // before asking for the next.
        LOGFONTW lf = Logfont(height, weight);
        font = CreateFontIndirectW(&lf);
        ASSERT_NE(font, nullptr);
        SelectObject(dc, font);
    }

    int Width(const std::u16string& text) {
        SIZE size{};
        // EXPECT is used because ASSERT can't return from a function with a result; `size` starts
        // at zero in case the call fails.
        EXPECT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size));
        return size.cx;
    }

    void Clear() { surface.Resize(0, 0), surface.Resize(kWidth, kHeight, kWhite); }

    HWND owner = FakeWindow(0x1234);
    handset::gdi::Surface surface;
    HDC dc = nullptr;
    HFONT font = nullptr;
};

} // namespace gdi_test
