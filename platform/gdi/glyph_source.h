// Where each character of a font is drawn from: the font's own face when it has the
// character, else the installed face that fontconfig finds holding it, at the same
// size and on the same baseline. Measuring and drawing both go through here, so a
// text is measured with the very glyphs it is drawn with.
//
// Advances are cached per code point in tables that the measuring loop reads without
// a call; a character is looked up (and its fallback found) the first time it is met.
// Used under the drawing lock only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "font_face.h"

namespace handset::gdi {

class GlyphSource {
  public:
    // The source of the font drawn with `file` at `pixelsPerEm`; `bold` picks the
    // weight of the fallbacks. Null when the file cannot be loaded.
    static std::shared_ptr<GlyphSource> Get(const FontFile& file, bool bold, int pixelsPerEm);

    FontFace& Primary() { return *faces_[0]; }

    // The advance of text[i] of a text of `count` units. A surrogate pair counts once,
    // on its first unit; control characters take no room.
    int UnitAdvance(const char16_t* text, int i, int count) {
        int advance = bmp_[text[i]];
        return advance >= 0 ? advance : SlowUnitAdvance(text, i, count);
    }

    // The width of `count` units of text: the sum of their advances.
    long Measure(const char16_t* text, int count) {
        const int16_t* bmp = bmp_.data();
        long width = 0;
        int i = 0;
        while (i < count) {
            // Four known characters at a time, with one test for all four.
            if (i + 4 <= count) {
                int a = bmp[text[i]], b = bmp[text[i + 1]], c = bmp[text[i + 2]],
                    d = bmp[text[i + 3]];
                if ((a | b | c | d) >= 0) {
                    width += a + b + c + d;
                    i += 4;
                    continue;
                }
            }
            int advance = bmp[text[i]];
            if (advance >= 0) {
                width += advance;
                ++i;
                continue;
            }
            int units;
            width += CodePointAdvance(CodePointAt(text, i, count, &units));
            i += units;
        }
        return width;
    }

    // The face that draws `cp`: the primary face, a fallback that has it, or, when no
    // installed face has it, the primary face with its missing-glyph box.
    FontFace& FaceFor(char32_t cp) { return *faces_[FaceIndex(cp)]; }

    // Code points beyond the basic plane are cached in pages of 256.
    int CodePointAdvance(char32_t cp) {
        if (cp >= 0x10000 && cp < 0x110000) {
            const Page* page = supplementary_[(cp - 0x10000) >> 8].get();
            if (page && (*page)[cp & 0xFF] >= 0)
                return (*page)[cp & 0xFF];
        }
        return LookUpAdvance(cp);
    }

  private:
    using Page = std::array<int16_t, 256>;
    GlyphSource(std::shared_ptr<FontFace> primary, bool bold);
    int SlowUnitAdvance(const char16_t* text, int i, int count);
    int LookUpAdvance(char32_t cp);
    int FaceIndex(char32_t cp);

    bool bold_;
    std::vector<std::shared_ptr<FontFace>> faces_; // [0] is the font's own
    std::unordered_map<char32_t, uint8_t> faceOf_;
    // -1 for a code unit not measured yet; surrogates stay -1 and take the slow way.
    std::vector<int16_t> bmp_;
    std::vector<std::unique_ptr<Page>> supplementary_;
};

} // namespace handset::gdi
