#include "text_shaping.h"

#include <fribidi.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "font_face.h"
#include "glyph_source.h"

namespace handset::gdi {
namespace {

struct CodePoints {
    std::vector<FriBidiChar> cps;
    std::vector<int> units; // [k]: the unit where code point k starts; [size]: the end
};

CodePoints Decode(std::u16string_view text) {
    CodePoints decoded;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n;) {
        int units;
        decoded.cps.push_back(CodePointAt(text.data(), i, n, &units));
        decoded.units.push_back(i);
        i += units;
    }
    decoded.units.push_back(n);
    return decoded;
}

// One iterator of grapheme clusters, opened once; used under the drawing lock only.
UBreakIterator* Clusters() {
    static UBreakIterator* const iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        return U_SUCCESS(status) ? it : nullptr;
    }();
    return iterator;
}

// Where each grapheme cluster of `text` starts, in units, and the end.
std::vector<int> ClusterBounds(std::u16string_view text) {
    std::vector<int> bounds;
    UBreakIterator* it = Clusters();
    UErrorCode status = U_ZERO_ERROR;
    if (it)
        ubrk_setText(it, reinterpret_cast<const UChar*>(text.data()),
                     static_cast<int32_t>(text.size()), &status);
    if (!it || U_FAILURE(status)) {
        // Without the iterator every code point is a cluster of its own.
        CodePoints decoded = Decode(text);
        return decoded.units;
    }
    for (int32_t at = ubrk_first(it); at != UBRK_DONE; at = ubrk_next(it))
        bounds.push_back(at);
    return bounds;
}

bool IsEmojiCluster(const CodePoints& decoded, int first, int end) {
    const char32_t base = decoded.cps[static_cast<size_t>(first)];
    if (IsEmojiPresentation(base) || u_hasBinaryProperty(base, UCHAR_REGIONAL_INDICATOR))
        return true;
    for (int k = first + 1; k < end; ++k) {
        const char32_t cp = decoded.cps[static_cast<size_t>(k)];
        if (cp == 0xFE0F || cp == 0x20E3 || u_hasBinaryProperty(cp, UCHAR_EMOJI_MODIFIER))
            return true;
        if (cp == 0x200D && u_hasBinaryProperty(base, UCHAR_EXTENDED_PICTOGRAPHIC))
            return true;
    }
    return false;
}

// Scripts whose text alone takes no shaping keep it in mixed text as well: no kerning
// and no ligatures, so that a word is as wide as its letters measured alone.
bool IsPlainScript(hb_script_t script) {
    return script == HB_SCRIPT_LATIN || script == HB_SCRIPT_GREEK || script == HB_SCRIPT_CYRILLIC ||
           script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
           script == HB_SCRIPT_UNKNOWN;
}

struct Run {
    int startUnit = 0;
    int endUnit = 0;
    int face = 0;
    FriBidiLevel level = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
};

std::vector<Run> Itemize(GlyphSource& source, std::u16string_view text, const CodePoints& decoded,
                         const std::vector<FriBidiLevel>& levels) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<int> bounds = ClusterBounds(text);
    std::vector<Run> runs;
    size_t k = 0; // the code point at the cluster's start
    for (size_t c = 0; c + 1 < bounds.size(); ++c) {
        const int start = bounds[c];
        const int end = bounds[c + 1];
        while (k < decoded.cps.size() && decoded.units[k] < start)
            ++k;
        size_t last = k;
        while (last < decoded.cps.size() && decoded.units[last] < end)
            ++last;
        const int first = static_cast<int>(k);
        const char32_t base = decoded.cps[k];
        const int face =
            source.ClusterFaceIndex(base, IsEmojiCluster(decoded, first, static_cast<int>(last)));
        hb_script_t script = hb_unicode_script(unicode, base);
        const FriBidiLevel level = levels[k];
        if (!runs.empty()) {
            Run& previous = runs.back();
            const bool neutral = script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED;
            if (neutral)
                script = previous.script;
            else if (previous.script == HB_SCRIPT_COMMON || previous.script == HB_SCRIPT_INHERITED)
                previous.script = script;
            if (previous.face == face && previous.level == level && previous.script == script) {
                previous.endUnit = end;
                continue;
            }
        }
        runs.push_back(Run{start, end, face, level, script});
    }
    return runs;
}

// The runs in the order they are seen: from the highest level down to the lowest odd
// one, every stretch of runs at that level or above is reversed.
std::vector<size_t> VisualOrder(const std::vector<Run>& runs) {
    std::vector<size_t> order(runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        order[i] = i;
    FriBidiLevel highest = 0;
    FriBidiLevel lowestOdd = 0xFF;
    for (const Run& run : runs) {
        highest = std::max(highest, run.level);
        if (run.level % 2)
            lowestOdd = std::min(lowestOdd, run.level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < order.size();) {
            if (runs[order[i]].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && runs[order[j]].level >= level)
                ++j;
            std::reverse(order.begin() + static_cast<long>(i),
                         order.begin() + static_cast<long>(j));
            i = j;
        }
    }
    return order;
}

std::vector<FriBidiLevel> Levels(const CodePoints& decoded) {
    const auto n = static_cast<FriBidiStrIndex>(decoded.cps.size());
    std::vector<FriBidiCharType> types(decoded.cps.size());
    std::vector<FriBidiBracketType> brackets(decoded.cps.size());
    std::vector<FriBidiLevel> levels(decoded.cps.size(), 0);
    fribidi_get_bidi_types(decoded.cps.data(), n, types.data());
    fribidi_get_bracket_types(decoded.cps.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON; // from the first strong character
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                            levels.data()) == 0) {
        std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
        return levels;
    }
    // Spaces at the line's end go back to the paragraph's level (nothing is reordered
    // here: the runs are, once shaped).
    (void)fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), n, 0, direction, levels.data(),
                               nullptr, nullptr);
    return levels;
}

} // namespace

bool NeedsShaping(char32_t cp) {
    if (cp < 0x300)
        return false;
    switch (u_charDirection(cp)) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_ARABIC_NUMBER:
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_POP_DIRECTIONAL_FORMAT:
    case U_LEFT_TO_RIGHT_ISOLATE:
    case U_RIGHT_TO_LEFT_ISOLATE:
    case U_FIRST_STRONG_ISOLATE:
    case U_POP_DIRECTIONAL_ISOLATE:
    case U_DIR_NON_SPACING_MARK: return true;
    default: break;
    }
    switch (u_charType(cp)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK: return true;
    default: break;
    }
    if (u_getIntPropertyValue(cp, UCHAR_JOINING_TYPE) != U_JT_NON_JOINING)
        return true;
    switch (u_getIntPropertyValue(cp, UCHAR_HANGUL_SYLLABLE_TYPE)) {
    case U_HST_LEADING_JAMO:
    case U_HST_VOWEL_JAMO:
    case U_HST_TRAILING_JAMO: return true;
    default: break;
    }
    return cp == 0x200D || u_hasBinaryProperty(cp, UCHAR_REGIONAL_INDICATOR) ||
           u_hasBinaryProperty(cp, UCHAR_EMOJI_MODIFIER) ||
           u_hasBinaryProperty(cp, UCHAR_VARIATION_SELECTOR);
}

bool IsEmojiPresentation(char32_t cp) {
    return cp >= 0x231A && u_hasBinaryProperty(cp, UCHAR_EMOJI_PRESENTATION);
}

ShapedText ShapeText(GlyphSource& source, std::u16string_view text) {
    ShapedText shaped;
    const int n = static_cast<int>(text.size());
    shaped.advances.assign(text.size(), 0);
    shaped.starts.assign(text.size(), 0);
    if (n == 0)
        return shaped;
    const CodePoints decoded = Decode(text);
    const std::vector<Run> runs = Itemize(source, text, decoded, Levels(decoded));

    // Each cluster's advance in 64ths, by the unit that starts it.
    std::vector<long> clusterAdvance(text.size(), 0);
    std::vector<std::vector<PlacedGlyph>> placed(runs.size());
    std::vector<long> runWidth(runs.size(), 0);
    hb_buffer_t* buffer = hb_buffer_create();
    const hb_feature_t plain[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                  {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                  {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};
    for (size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        FontFace& face = source.FaceAt(run.face);
        if (std::find(shaped.faces.begin(), shaped.faces.end(), &face) == shaped.faces.end())
            shaped.faces.push_back(&face);
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), n,
                            run.startUnit, run.endUnit - run.startUnit);
        hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, run.script);
        hb_buffer_set_language(buffer, hb_language_get_default());
        const bool keepPlain = IsPlainScript(run.script);
        hb_shape(face.ShapingFont(), buffer, keepPlain ? plain : nullptr,
                 keepPlain ? static_cast<unsigned>(std::size(plain)) : 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        const double scale = face.PositionScale();
        long pen = 0;
        for (unsigned g = 0; g < count; ++g) {
            const long advance = std::lround(positions[g].x_advance * scale);
            placed[r].push_back(PlacedGlyph{
                &face, infos[g].codepoint, pen + std::lround(positions[g].x_offset * scale),
                std::lround(positions[g].y_offset * scale), static_cast<int>(infos[g].cluster)});
            pen += advance;
            clusterAdvance[infos[g].cluster] += advance;
            shaped.starts[infos[g].cluster] = 1;
        }
        runWidth[r] = pen;
    }
    hb_buffer_destroy(buffer);

    long x = 0;
    for (size_t r : VisualOrder(runs)) {
        for (PlacedGlyph glyph : placed[r]) {
            glyph.x += x;
            shaped.glyphs.push_back(glyph);
        }
        x += runWidth[r];
    }
    // Whole pixels, rounded where each cluster ends, so that they add up to the width.
    long logical = 0;
    long pixels = 0;
    for (int i = 0; i < n; ++i) {
        logical += clusterAdvance[static_cast<size_t>(i)];
        const long end = (logical + 32) >> 6;
        shaped.advances[static_cast<size_t>(i)] = static_cast<int>(end - pixels);
        pixels = end;
    }
    shaped.starts[0] = 1;
    shaped.width = pixels;
    return shaped;
}

} // namespace handset::gdi
