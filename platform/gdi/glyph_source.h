// Where each character of a font is drawn from: the font's own face when it has the
// character, else the installed face that fontconfig finds holding it, at the same
// size and on the same baseline. Measuring and drawing both go through here, so a
// text is measured with the very glyphs it is drawn with.
//
// Advances are cached per code point in rows of 256 that the measuring loop reads
// without a call; a character is looked up (and its fallback found) the first time it
// is met, and a row is made the first time one of its characters is. Until then every
// row is one shared row that knows nothing, so a new font costs no table.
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
    // The source of the font drawn with `file` at `pixelsPerEm` and `widthPercent` of
    // its glyphs' width; `bold` picks the weight of the fallbacks, which keep their own
    // width. Null when the file cannot be loaded.
    static std::shared_ptr<GlyphSource> Get(const FontFile& file, bool bold, int pixelsPerEm,
                                            int widthPercent = 100);

    FontFace& Primary() { return *faces_[0]; }

    // The advance of text[i] of a text of `count` units. A surrogate pair counts once,
    // on its first unit; control characters take no room.
    int UnitAdvance(const char16_t* text, int i, int count) {
        int advance = Known(rows_.data(), text[i]);
        return advance >= 0 ? advance : SlowUnitAdvance(text, i, count);
    }

    // The width of `count` units of text: the sum of their advances.
    long Measure(const char16_t* text, int count) {
        int16_t* const* rows = rows_.data();
        const char16_t* p = text;
        const char16_t* const end = text + count;
        long width = 0;
        while (end - p >= 4) {
            // Four known characters at a time, with one test for all four; past a block
            // that holds another, four units one by one.
            int a = Known(rows, p[0]), b = Known(rows, p[1]), c = Known(rows, p[2]),
                d = Known(rows, p[3]);
            if ((a | b | c | d) >= 0) {
                width += a + b + c + d;
                p += 4;
                continue;
            }
            for (const char16_t* stop = p + 4; p < stop;)
                p = Step(p, end, &width);
        }
        while (p < end)
            p = Step(p, end, &width);
        return width;
    }

    // Measure() for a text measured one prefix after another, each from its start, as
    // the message list cuts its previews: the running widths of the last text are
    // kept, and a text that repeats its start goes on from there.
    long MeasurePrefix(const char16_t* text, int count);

    // The face that draws `cp`: the primary face, a fallback that has it, or, when no
    // installed face has it, the primary face with its missing-glyph box.
    FontFace& FaceFor(char32_t cp) { return *faces_[FaceIndex(cp)]; }

    int CodePointAdvance(char32_t cp) {
        if (cp < kCodePoints) {
            int advance = Known(rows_.data(), cp);
            if (advance >= 0)
                return advance;
        }
        return LookUpAdvance(cp);
    }

  private:
    static constexpr char32_t kCodePoints = 0x110000;
    using Row = std::array<int16_t, 256>;

    // The cached advance of a code point, -1 when not measured yet.
    static int Known(int16_t* const* rows, char32_t cp) { return rows[cp >> 8][cp & 0xFF]; }

    // Adds the advance of the character at p and gives the unit after it.
    const char16_t* Step(const char16_t* p, const char16_t* end, long* width) {
        int advance = Known(rows_.data(), *p);
        if (advance >= 0) {
            *width += advance;
            return p + 1;
        }
        if (IsHighSurrogate(*p) && p + 1 < end && IsLowSurrogate(p[1])) {
            *width += CodePointAdvance(0x10000 + ((static_cast<char32_t>(p[0]) - 0xD800) << 10) +
                                       (p[1] - 0xDC00));
            return p + 2;
        }
        *width += LookUpAdvance(*p);
        return p + 1;
    }

    GlyphSource(std::shared_ptr<FontFace> primary, bool bold);
    int SlowUnitAdvance(const char16_t* text, int i, int count);
    int LookUpAdvance(char32_t cp);
    int FaceIndex(char32_t cp);

    bool bold_;
    std::vector<std::shared_ptr<FontFace>> faces_; // [0] is the font's own
    std::unordered_map<char32_t, uint8_t> faceOf_;
    // By code point >> 8: -1 for a code point not measured yet; surrogates stay -1 and
    // take the slow way.
    std::vector<int16_t*> rows_;
    std::vector<std::unique_ptr<Row>> ownRows_;
    int loneSurrogate_ = -1; // the advance of a surrogate without its other half
    std::u16string lastText_;
    std::vector<long> lastWidths_; // [k]: the width of the first k units of lastText_
};

} // namespace handset::gdi
