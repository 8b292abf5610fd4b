// One face of a font file at one pixel size: metrics, advances and rendered glyphs.
// Outline faces are rendered at the size; a colour bitmap face (emoji) has its largest
// strike scaled so that its line is one em high.
//
// Advances are whole pixels (the hinted advance, rounded), so that a text's width is
// the plain sum of its characters' advances. Nothing is loaded up front: a glyph is
// loaded the first time it is measured or drawn. A face is used under the drawing lock
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "font_files.h"

struct hb_font_t;

namespace handset::gdi {

// An anti-aliased glyph image placed relative to the pen on the baseline: drawn in the
// text colour, or in colours of its own (emoji).
struct Glyph {
    int left = 0; // from the pen to the image's first column
    int top = 0;  // from the baseline up to the image's first row
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage; // rows * width, 0 (none) to 255 (full)
    std::vector<uint32_t> colors;  // empty, or rows * width 0x00RRGGBB premultiplied by coverage
};

class FontFace {
  public:
    // The face of `file` at `pixelsPerEm`, its glyphs `widthPercent` of their own width
    // (outline faces only), shared by every font of that file and size; null when the
    // file cannot be loaded.
    static std::shared_ptr<FontFace> Get(const FontFile& file, int pixelsPerEm,
                                         int widthPercent = 100);

    // The largest size whose cell (the file's ascent and descent, scaled) is at most
    // `cellHeight` pixels, and at least 1; 0 when the file cannot be loaded.
    static int PixelsPerEmForCell(const FontFile& file, int cellHeight);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FontFile& File() const { return file_; }
    int PixelsPerEm() const { return pixelsPerEm_; }
    // Above the baseline, rounded to the nearest pixel.
    int Ascent() const { return ascent_; }
    // The whole cell, rounded up: no glyph of ordinary text reaches beyond it.
    int CellHeight() const { return cellHeight_; }
    int MaxLatinWidth();

    bool HasGlyph(char32_t cp);
    int Advance(char32_t cp);
    const Glyph& GlyphOf(char32_t cp);

    // A colour bitmap face (emoji).
    bool IsColor() const { return strikeScale_ > 0; }
    // The glyph of `cp` in the file (0, the missing glyph, when it has none).
    unsigned GlyphIndex(char32_t cp);
    // The image of glyph `index` of the file, as shaping names glyphs.
    const Glyph& GlyphAt(unsigned index);
    // The face for shaping: its positions are in 64ths of the face's own pixels, which
    // for a colour face are the strike's (PositionScale() turns them into the size's).
    hb_font_t* ShapingFont();
    double PositionScale() const { return strikeScale_ > 0 ? strikeScale_ : 1.0; }
    // The advance of glyph `index` for shaping, in 64ths of the face's pixels.
    int ShapingAdvance(unsigned index);

  private:
    struct Impl;
    FontFace(std::unique_ptr<Impl> impl, FontFile file, int pixelsPerEm);
    bool Load(unsigned index, bool render);
    static std::shared_ptr<FontFace> GetStrike(const FontFile& file, int pixelsPerEm);
    // The glyph just loaded and rendered.
    Glyph RenderedGlyph() const;
    Glyph ScaledColorGlyph() const;

    std::unique_ptr<Impl> impl_;
    FontFile file_;
    int pixelsPerEm_;
    int ascent_ = 0;
    int cellHeight_ = 0;
    int maxLatin_ = -1;
    double strikeScale_ = 0; // a colour strike's scale to the size; 0 for outlines
    std::unordered_map<unsigned, Glyph> glyphs_;             // by glyph index
    std::unordered_map<char32_t, const Glyph*> byCodePoint_; // into glyphs_
    hb_font_t* fileFont_ = nullptr;                          // the file's own, through FreeType
    hb_font_t* shapingFont_ = nullptr;                       // the same, with the advances kept
    std::unordered_map<unsigned, int> shapingAdvances_;
};

inline bool IsControl(char32_t cp) {
    return cp < 0x20 || cp == 0x7F;
}
inline bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
inline bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}
// The code point starting at text[i] and how many units it takes (a lone surrogate
// is a code point of its own).
char32_t CodePointAt(const char16_t* text, int i, int count, int* units);

} // namespace handset::gdi
