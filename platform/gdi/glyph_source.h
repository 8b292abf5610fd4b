// Where each character of a font is drawn from: the font's own face when it has the
// character, else the installed face that fontconfig finds holding it, at the same
// size and on the same baseline. Measuring and drawing both go through here, so a
// text is measured with the very glyphs it is drawn with.
//
// Advances are cached per code point in rows of 256 that the measuring loop reads
// without a call; a character is looked up (and its fallback found) the first time it
// is met, and a row is made the first time one of its characters is. Until then every
// row is one shared row that knows nothing, so a new font costs no table.
//
// A character that needs shaping (text_shaping.h) is marked in the rows instead of an
// advance: a text that holds one is shaped whole, and the last few texts shaped are
// kept, since a text is measured and then drawn with the same glyphs.
// Used under the drawing lock only.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "font_face.h"
#include "text_shaping.h"

namespace handset::gdi {

class GlyphSource {
  public:
    // The source of the font drawn with `file` at `pixelsPerEm` and `widthPercent` of
    // its glyphs' width; `bold` picks the weight of the fallbacks, which keep their own
    // width. Null when the file cannot be loaded.
    static std::shared_ptr<GlyphSource> Get(const FontFile& file, bool bold, int pixelsPerEm,
                                            int widthPercent = 100);

    FontFace& Primary() { return *faces_[0]; }

    // The width of `count` units of text: the sum of their advances, or the width of
    // its glyphs once shaped when it needs shaping (then `*shaped` is set, when given).
    long Measure(const char16_t* text, int count, bool* shaped = nullptr) {
        long width = SumOfAdvances(text, count);
        if (width >= 0) {
            if (shaped)
                *shaped = false;
            return width;
        }
        if (shaped)
            *shaped = true;
        return Shaped(std::u16string_view(text, static_cast<size_t>(count))).width;
    }

    // The advance of every unit of a text, as Measure() adds them up: a character's (a
    // cluster's, in shaped text) on its first unit, 0 on the others; `starts` tells
    // where each character starts, which is where the text can be cut. True when the
    // text is shaped.
    bool Advances(const char16_t* text, int count, std::vector<int>* advances,
                  std::vector<uint8_t>* starts);

    // The text's glyphs, shaped; kept for the texts shaped last.
    const ShapedText& Shaped(std::u16string_view text);

    // Runs shaped before, by face, level, script and text: the lines of a paragraph
    // and the prefixes of a preview share most of theirs.
    std::unordered_map<std::u16string, std::vector<RunGlyph>>& ShapedRuns() { return runs_; }

    // Whether text holding `cp` is shaped (NeedsShaping(), looked up once per character).
    bool IsShaped(char32_t cp) { return KnownOrLookUp(cp) == kNeedsShaping; }

    // The advance of `cp` on its own.
    int CodePointAdvance(char32_t cp) {
        int advance = cp < kCodePoints ? Known(rows_.data(), cp) : -1;
        if (advance == -1)
            advance = LookUpAdvance(cp);
        return advance >= 0 ? advance : ShapedCodePointWidth(cp);
    }

    // The face that draws `cp`: the primary face, a fallback that has it, or, when no
    // installed face has it, the primary face with its missing-glyph box. An emoji
    // (`emoji`, or `cp` one when alone) comes from a colour face that has it first.
    FontFace& FaceFor(char32_t cp) { return *faces_[FaceIndex(cp, IsEmojiPresentation(cp))]; }
    int ClusterFaceIndex(char32_t base, bool emoji) { return FaceIndex(base, emoji); }
    FontFace& FaceAt(int index) { return *faces_[static_cast<size_t>(index)]; }

    // Measure() for a text measured one prefix after another, each from its start, as
    // the message list cuts its previews: the running widths of the last text are
    // kept, and a text that repeats its start goes on from there.
    long MeasurePrefix(const char16_t* text, int count);

  private:
    static constexpr char32_t kCodePoints = 0x110000;
    static constexpr int16_t kUnknown = -1;
    static constexpr int16_t kNeedsShaping = -2;
    using Row = std::array<int16_t, 256>;

    // The cached advance of a code point: kUnknown when not measured yet, kNeedsShaping
    // for a character that is never measured alone.
    static int Known(int16_t* const* rows, char32_t cp) { return rows[cp >> 8][cp & 0xFF]; }

    // The advance of text[i] of a text of `count` units, or kNeedsShaping. A surrogate
    // pair counts once, on its first unit; control characters take no room.
    int UnitAdvance(const char16_t* text, int i, int count) {
        int advance = Known(rows_.data(), text[i]);
        return advance >= 0 ? advance : SlowUnitAdvance(text, i, count);
    }

    // The sum of the advances, or -1 when a character needs shaping.
    long SumOfAdvances(const char16_t* text, int count) {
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
            for (const char16_t* stop = p + 4; p && p < stop;)
                p = Step(p, end, &width);
            if (!p)
                return -1;
        }
        while (p && p < end)
            p = Step(p, end, &width);
        return p ? width : -1;
    }

    // The advance of a code point not known yet, or kNeedsShaping.
    int KnownOrLookUp(char32_t cp) {
        int advance = cp < kCodePoints ? Known(rows_.data(), cp) : -1;
        return advance == kUnknown ? LookUpAdvance(cp) : advance;
    }

    // Adds the advance of the character at p and gives the unit after it; null for a
    // character that needs shaping.
    const char16_t* Step(const char16_t* p, const char16_t* end, long* width) {
        int advance = Known(rows_.data(), *p);
        if (advance >= 0) {
            *width += advance;
            return p + 1;
        }
        int units = 1;
        if (IsHighSurrogate(*p) && p + 1 < end && IsLowSurrogate(p[1])) {
            advance = KnownOrLookUp(0x10000 + ((static_cast<char32_t>(p[0]) - 0xD800) << 10) +
                                    (p[1] - 0xDC00));
            units = 2;
        } else {
            advance = KnownOrLookUp(*p);
        }
        if (advance < 0)
            return nullptr;
        *width += advance;
        return p + units;
    }

    GlyphSource(std::shared_ptr<FontFace> primary, bool bold);
    int SlowUnitAdvance(const char16_t* text, int i, int count);
    int LookUpAdvance(char32_t cp);
    int FaceIndex(char32_t cp, bool emoji);
    int ShapedCodePointWidth(char32_t cp);

    bool bold_;
    std::vector<std::shared_ptr<FontFace>> faces_;    // [0] is the font's own
    std::unordered_map<char32_t, uint8_t> faceOf_[2]; // [emoji]
    // By code point >> 8: -1 for a code point not measured yet; surrogates stay -1 and
    // take the slow way.
    std::vector<int16_t*> rows_;
    std::vector<std::unique_ptr<Row>> ownRows_;
    int loneSurrogate_ = -1; // the advance of a surrogate without its other half
    std::u16string lastText_;
    std::vector<long> lastWidths_; // [k]: the width of the first k units of lastText_
    std::list<std::pair<std::u16string, ShapedText>> shaped_; // the latest first
    std::unordered_map<std::u16string, std::vector<RunGlyph>> runs_;
};

} // namespace handset::gdi
