// Text that is not one glyph per character, left to right: marks placed on their base,
// the conjuncts and vowel signs of the Indic scripts, Arabic joining forms, emoji
// sequences and flags, and right-to-left scripts.
//
// A text is laid out as one line: the bidirectional algorithm gives each character its
// level, the paragraph's direction taken from its first strong character; each
// grapheme cluster is drawn from the face that holds its first character (a colour face
// for emoji); runs of one level, face and script are shaped into that face's glyphs,
// and the runs are put in the order they are seen. Measuring takes the same glyphs'
// advances, so a text is as wide as it is drawn.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace handset::gdi {

class FontFace;
class GlyphSource;

struct PlacedGlyph {
    FontFace* face = nullptr;
    unsigned index = 0; // the glyph of the face's file
    long x = 0;         // the pen, in 64ths of a pixel from the text's left end
    long y = 0;         // 64ths of a pixel above the baseline
    int cluster = 0;    // the unit where the glyph's cluster starts
};

// A glyph of one shaped run, as kept for the next text that holds the same run.
struct RunGlyph {
    unsigned index = 0;
    long advance = 0; // 64ths of a pixel
    long xOffset = 0;
    long yOffset = 0;
    int cluster = 0; // from the run's start
};

struct ShapedText {
    std::vector<PlacedGlyph> glyphs; // left to right as seen
    // Per unit: the width of the cluster that starts there, 0 inside a cluster; they
    // add up to `width`.
    std::vector<int> advances;
    std::vector<uint8_t> starts; // per unit: 1 where a cluster starts
    long width = 0;
    std::vector<FontFace*> faces; // in the order the text first uses them
};

// Whether text holding `cp` needs the shaping above: drawn one glyph per character at
// its advance, left to right, it would come out wrong.
bool NeedsShaping(char32_t cp);

// Whether `cp` is drawn as an emoji (in colour) when it stands alone.
bool IsEmojiPresentation(char32_t cp);

// Under the drawing lock.
ShapedText ShapeText(GlyphSource& source, std::u16string_view text);

} // namespace handset::gdi
