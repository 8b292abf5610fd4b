// One typeface file at one pixel size: metrics, advances and rendered glyphs.
//
// Advances are whole pixels (the hinted advance, rounded), so that a text's width is
// the plain sum of its characters' advances. Those of the first 256 code points are
// looked up in a table built when the face is opened; the rest are cached on first use.
// A face is used under the drawing lock only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace handset::gdi {

// An anti-aliased glyph image placed relative to the pen on the baseline.
struct Glyph {
    int left = 0; // from the pen to the image's first column
    int top = 0;  // from the baseline up to the image's first row
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage; // rows * width, 0 (none) to 255 (full)
};

class FontFace {
  public:
    // The face of `file` at `pixelsPerEm`, shared by every font of that file and size;
    // null when the file cannot be loaded.
    static std::shared_ptr<FontFace> Get(const std::string& file, int pixelsPerEm);

    // The largest size whose cell (ascent + descent) is at most `cellHeight` pixels,
    // and at least 1; 0 when the file cannot be loaded.
    static int PixelsPerEmForCell(const std::string& file, int cellHeight);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int PixelsPerEm() const { return pixelsPerEm_; }
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int AverageWidth() const { return latin_['x']; }
    int MaxLatinWidth() const { return maxLatin_; }

    // The advance of text[i] of a text of `count` units. A surrogate pair counts once,
    // on its first unit; control characters take no room.
    int UnitAdvance(const char16_t* text, int i, int count) {
        char16_t c = text[i];
        return c < 256 ? latin_[c] : OtherAdvance(text, i, count);
    }
    // The width of `count` units of text: the sum of their advances.
    long Measure(const char16_t* text, int count) {
        long width = 0;
        int i = 0;
        while (i < count) {
            // Four Latin characters at a time, with one test for all four.
            for (; i + 4 <= count; i += 4) {
                unsigned a = text[i], b = text[i + 1], c = text[i + 2], d = text[i + 3];
                if ((a | b | c | d) > 0xFF)
                    break;
                width += latin_[a] + latin_[b] + latin_[c] + latin_[d];
            }
            if (i == count)
                break;
            width += UnitAdvance(text, i, count);
            ++i;
        }
        return width;
    }

    // The code point starting at text[i] and how many units it takes.
    static char32_t CodePointAt(const char16_t* text, int i, int count, int* units);

    int CodePointAdvance(char32_t cp);
    const Glyph& GlyphOf(char32_t cp);

  private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl, int pixelsPerEm);
    int OtherAdvance(const char16_t* text, int i, int count);
    bool Load(char32_t cp, bool render);

    std::unique_ptr<Impl> impl_;
    int pixelsPerEm_;
    int ascent_ = 0;
    int descent_ = 0;
    int maxLatin_ = 0;
    std::array<int, 256> latin_{};
    std::unordered_map<char32_t, int> advances_;
    std::unordered_map<char32_t, Glyph> glyphs_;
};

} // namespace handset::gdi
