// The pixel work under every drawing call: blending glyphs and recording what was drawn.
#include <gtest/gtest.h>

#include "canvas.h"

namespace {

using handset::gdi::Canvas;
using handset::gdi::Glyph;
using handset::gdi::Surface;

// One channel of src over dst, as the definition says: rounded to nearest.
uint32_t Expected(uint32_t dst, uint32_t src, unsigned alpha) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double d = (dst >> shift) & 0xFF;
        double s = (src >> shift) & 0xFF;
        out |= static_cast<uint32_t>((s * alpha + d * (255 - alpha)) / 255 + 0.5) << shift;
    }
    return out;
}

// Every coverage value over backgrounds and colours that reach both ends of a channel,
// in glyphs whose rows take the four-pixel path and the pixel-by-pixel rest.
TEST(GdiCanvas, BlendingGivesTheRoundedMixForEveryCoverage) {
    const uint32_t backgrounds[] = {0xFFFFFF, 0x000000, 0x123456, 0xD6E3F3, 0xFF00FF};
    const COLORREF colors[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(1, 128, 254), RGB(0, 51, 119)};
    for (int width : {7, 16}) {
        Glyph glyph;
        glyph.width = width;
        glyph.rows = (256 + width - 1) / width;
        glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
        for (size_t i = 0; i < glyph.coverage.size(); ++i) {
            glyph.coverage[i] = static_cast<uint8_t>(i % 256);
        }
        for (uint32_t background : backgrounds) {
            for (COLORREF color : colors) {
                Surface surface;
                surface.Resize(width + 2, glyph.rows + 2, background);
                Canvas canvas(&surface, POINT{0, 0}, RECT{0, 0, surface.width, surface.height});
                canvas.Blend(1, 1, glyph, color);
                const uint32_t pixel = handset::gdi::PixelFromColor(color);
                for (int y = 0; y < glyph.rows; ++y) {
                    for (int x = 0; x < width; ++x) {
                        unsigned alpha = glyph.coverage[static_cast<size_t>(y) * width + x];
                        ASSERT_EQ(surface.At(x + 1, y + 1), Expected(background, pixel, alpha))
                            << "width " << width << ", coverage " << alpha << ", background "
                            << std::hex << background << ", colour " << pixel;
                    }
                }
                EXPECT_EQ(surface.At(0, 0), background); // nothing outside the glyph
                EXPECT_EQ(surface.At(width + 1, glyph.rows + 1), background);
            }
        }
    }
}

TEST(GdiCanvas, DamageHoldsWhatWasDrawnWithinTheClipAndNothingElse) {
    Surface surface;
    surface.Resize(50, 40);
    RECT damage{};
    Canvas canvas(&surface, POINT{10, 5}, RECT{0, 0, 30, 30}, &damage);
    COLORREF read = 0;
    EXPECT_TRUE(canvas.Read(1, 1, &read));
    canvas.Fill(RECT{40, 40, 60, 60}, RGB(1, 2, 3)); // outside the clip
    EXPECT_EQ(damage.right - damage.left, 0);
    canvas.Fill(RECT{0, 0, 4, 2}, RGB(1, 2, 3));
    EXPECT_EQ(damage.left, 10);
    EXPECT_EQ(damage.top, 5);
    EXPECT_EQ(damage.right, 14);
    EXPECT_EQ(damage.bottom, 7);
    canvas.Plot(15, 20, RGB(1, 2, 3)); // surface (25, 25)
    canvas.Fill(RECT{-20, 10, -5, 12}, RGB(1, 2, 3)); // clipped to x 0..5 of the surface
    EXPECT_EQ(damage.left, 0);
    EXPECT_EQ(damage.top, 5);
    EXPECT_EQ(damage.right, 26);
    EXPECT_EQ(damage.bottom, 26);
}

} // namespace
