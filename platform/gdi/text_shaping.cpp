#include "text_shaping.h"

#include <algorithm>
#include <cmath>

#include "font_face.h"
#include "glyph_source.h"
#include "icu_library.h"
#include "shaping_library.h"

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

bool IsFlagLetter(char32_t cp) {
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}
bool IsSkinTone(char32_t cp) {
    return cp >= 0x1F3FB && cp <= 0x1F3FF;
}

// Whether `cp` belongs to the cluster of the character before it: a mark, a joiner, a
// variation selector, a skin tone or a tag, what follows a zero-width joiner, the second
// of two flag letters, the line feed of "\r\n". (Faces and runs are chosen per cluster;
// where a text can be cut comes from the shaped clusters.)
bool ContinuesCluster(char32_t previous, char32_t cp, int flagLetters) {
    if (previous == 0x200D || cp == 0x200D || cp == 0x200C || (previous == u'\r' && cp == u'\n'))
        return true;
    switch (crt::Icu().u_charType(static_cast<UChar32>(cp))) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK: return true;
    default: break;
    }
    if (IsSkinTone(cp) || (cp >= 0xE0020 && cp <= 0xE007F))
        return true;
    return flagLetters % 2 == 1 && IsFlagLetter(cp);
}

bool IsEmojiCluster(const CodePoints& decoded, int first, int end) {
    const char32_t base = decoded.cps[static_cast<size_t>(first)];
    if (IsEmojiPresentation(base) || IsFlagLetter(base))
        return true;
    for (int k = first + 1; k < end; ++k) {
        const char32_t cp = decoded.cps[static_cast<size_t>(k)];
        if (cp == 0xFE0F || cp == 0x20E3 || IsSkinTone(cp))
            return true;
        if (cp == 0x200D && crt::Icu().u_hasBinaryProperty(base, UCHAR_EXTENDED_PICTOGRAPHIC))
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

const hb_feature_t kPlainFeatures[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u},
                                       {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                       {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}};

struct Run {
    int startUnit = 0;
    int endUnit = 0;
    int face = 0;
    FriBidiLevel level = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    // Only characters that need no shaping, left to right: one glyph each at its
    // cached advance, as text without shaping is drawn, without a call to the shaper.
    bool plain = true;
};

bool IsNeutral(hb_script_t script) {
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED;
}

std::vector<Run> Itemize(GlyphSource& source, const CodePoints& decoded,
                         const std::vector<FriBidiLevel>& levels) {
    hb_unicode_funcs_t* unicode = Shaping().hb_unicode_funcs_get_default();
    std::vector<Run> runs;
    const size_t count = decoded.cps.size();
    for (size_t k = 0, last = 0; k < count; k = last) {
        // The cluster of code points k to last.
        bool plain = !source.IsShaped(decoded.cps[k]);
        int flagLetters = IsFlagLetter(decoded.cps[k]) ? 1 : 0;
        for (last = k + 1; last < count &&
                           ContinuesCluster(decoded.cps[last - 1], decoded.cps[last], flagLetters);
             ++last) {
            plain = plain && !source.IsShaped(decoded.cps[last]);
            flagLetters += IsFlagLetter(decoded.cps[last]) ? 1 : 0;
        }
        const int start = decoded.units[k];
        const int end = decoded.units[last];
        const char32_t base = decoded.cps[k];
        const FriBidiLevel level = levels[k];
        plain = plain && level % 2 == 0;
        int face = source.ClusterFaceIndex(
            base, IsEmojiCluster(decoded, static_cast<int>(k), static_cast<int>(last)));
        hb_script_t script = Shaping().hb_unicode_script(unicode, base);
        if (!runs.empty()) {
            Run& previous = runs.back();
            // A space or a punctuation mark stays in the run before it when that run's
            // face has it: a sentence of a script is shaped in one go. (Not after an
            // emoji: the colour face's space is as wide as its pictures.)
            const FontFace& before = source.FaceAt(previous.face);
            if (IsNeutral(script) && !previous.plain && !IsNeutral(previous.script) &&
                previous.level == level && !before.IsColor() &&
                source.FaceAt(previous.face).HasGlyph(base)) {
                face = previous.face;
                plain = false;
            }
            if (IsNeutral(script))
                script = previous.script;
            else if (IsNeutral(previous.script))
                previous.script = script;
            // Plain runs of any script go together: they are not shaped.
            const bool same = previous.plain && plain ? true : previous.script == script;
            if (previous.face == face && previous.level == level && previous.plain == plain &&
                same) {
                previous.endUnit = end;
                continue;
            }
        }
        runs.push_back(Run{start, end, face, level, script, plain});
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
    // Scratch space of every text, under the drawing lock.
    static auto& types = *new std::vector<FriBidiCharType>;
    static auto& brackets = *new std::vector<FriBidiBracketType>;
    types.resize(decoded.cps.size());
    brackets.resize(decoded.cps.size());
    std::vector<FriBidiLevel> levels(decoded.cps.size(), 0);
    Shaping().fribidi_get_bidi_types(decoded.cps.data(), n, types.data());
    // Without a right-to-left character or a directional control the whole line is
    // left to right.
    if (std::none_of(types.begin(), types.end(), [](FriBidiCharType type) {
            return FRIBIDI_IS_RTL(type) || FRIBIDI_IS_ARABIC(type) || FRIBIDI_IS_EXPLICIT(type) ||
                   FRIBIDI_IS_ISOLATE(type);
        }))
        return levels;
    Shaping().fribidi_get_bracket_types(decoded.cps.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON; // from the first strong character
    if (Shaping().fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                                      levels.data()) == 0) {
        std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
        return levels;
    }
    // Spaces at the line's end go back to the paragraph's level (nothing is reordered
    // here: the runs are, once shaped).
    [[maybe_unused]] const FriBidiLevel highest = Shaping().fribidi_reorder_line(
        FRIBIDI_FLAGS_DEFAULT, types.data(), n, 0, direction, levels.data(), nullptr, nullptr);
    return levels;
}

// The glyphs of one run, shaped on its own (a run ends where the face, the direction
// or the script changes, so nothing joins across its ends), or as shaped before.
const std::vector<RunGlyph>& ShapeRun(GlyphSource& source, std::u16string_view text,
                                      const Run& run) {
    std::u16string key;
    key.reserve(static_cast<size_t>(run.endUnit - run.startUnit) + 4);
    key += static_cast<char16_t>(run.face);
    key += static_cast<char16_t>(run.level);
    key += static_cast<char16_t>(static_cast<uint32_t>(run.script) >> 16);
    key += static_cast<char16_t>(static_cast<uint32_t>(run.script) & 0xFFFF);
    const std::u16string_view runText = text.substr(
        static_cast<size_t>(run.startUnit), static_cast<size_t>(run.endUnit - run.startUnit));
    key += runText;
    auto& kept = source.ShapedRuns();
    auto it = kept.find(key);
    if (it != kept.end())
        return it->second;
    // Kept for the texts of a few screens; past that, begun again.
    constexpr size_t kKeptRuns = 1024;
    if (kept.size() >= kKeptRuns)
        kept.clear();

    // One buffer for every run, used under the drawing lock only.
    static hb_buffer_t* const buffer = Shaping().hb_buffer_create();
    FontFace& face = source.FaceAt(run.face);
    Shaping().hb_buffer_clear_contents(buffer);
    Shaping().hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(runText.data()),
                                  static_cast<int>(runText.size()), 0,
                                  static_cast<int>(runText.size()));
    Shaping().hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    Shaping().hb_buffer_set_script(buffer, run.script);
    Shaping().hb_buffer_set_language(buffer, Shaping().hb_language_get_default());
    const bool keepPlain = IsPlainScript(run.script);
    Shaping().hb_shape(face.ShapingFont(), buffer, keepPlain ? kPlainFeatures : nullptr,
                       keepPlain ? static_cast<unsigned>(std::size(kPlainFeatures)) : 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = Shaping().hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = Shaping().hb_buffer_get_glyph_positions(buffer, &count);
    const double scale = face.PositionScale();
    std::vector<RunGlyph> glyphs;
    glyphs.reserve(count);
    for (unsigned g = 0; g < count; ++g) {
        glyphs.push_back(RunGlyph{infos[g].codepoint, std::lround(positions[g].x_advance * scale),
                                  std::lround(positions[g].x_offset * scale),
                                  std::lround(positions[g].y_offset * scale),
                                  static_cast<int>(infos[g].cluster)});
    }
    return kept.emplace(std::move(key), std::move(glyphs)).first->second;
}

} // namespace

bool NeedsShaping(char32_t cp) {
    if (cp < 0x300)
        return false;
    // Scripts whose letters are drawn one by one; the others (Indic, Southeast Asian,
    // right-to-left, ...) form clusters beyond what one character shows.
    UErrorCode status = U_ZERO_ERROR;
    switch (crt::Icu().uscript_getScript(static_cast<UChar32>(cp), &status)) {
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_ARMENIAN:
    case USCRIPT_GEORGIAN:
    case USCRIPT_ETHIOPIC:
    case USCRIPT_CHEROKEE:
    case USCRIPT_CANADIAN_ABORIGINAL:
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_BOPOMOFO:
    case USCRIPT_HANGUL:
    case USCRIPT_YI: break;
    default: return true;
    }
    switch (crt::Icu().u_charDirection(cp)) {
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
    switch (crt::Icu().u_charType(cp)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK: return true;
    default: break;
    }
    if (crt::Icu().u_getIntPropertyValue(cp, UCHAR_JOINING_TYPE) != U_JT_NON_JOINING)
        return true;
    switch (crt::Icu().u_getIntPropertyValue(cp, UCHAR_HANGUL_SYLLABLE_TYPE)) {
    case U_HST_LEADING_JAMO:
    case U_HST_VOWEL_JAMO:
    case U_HST_TRAILING_JAMO: return true;
    default: break;
    }
    return cp == 0x200D || crt::Icu().u_hasBinaryProperty(cp, UCHAR_REGIONAL_INDICATOR) ||
           crt::Icu().u_hasBinaryProperty(cp, UCHAR_EMOJI_MODIFIER) ||
           crt::Icu().u_hasBinaryProperty(cp, UCHAR_VARIATION_SELECTOR);
}

bool IsEmojiPresentation(char32_t cp) {
    return cp >= 0x231A && crt::Icu().u_hasBinaryProperty(cp, UCHAR_EMOJI_PRESENTATION);
}

ShapedText ShapeText(GlyphSource& source, std::u16string_view text) {
    ShapedText shaped;
    const int n = static_cast<int>(text.size());
    shaped.advances.assign(text.size(), 0);
    shaped.starts.assign(text.size(), 0);
    if (n == 0)
        return shaped;
    const CodePoints decoded = Decode(text);
    const std::vector<Run> runs = Itemize(source, decoded, Levels(decoded));

    // Each cluster's advance in 64ths, by the unit that starts it.
    std::vector<long> clusterAdvance(text.size(), 0);
    std::vector<PlacedGlyph> placed;                  // in logical order, run after run
    std::vector<size_t> runStart(runs.size() + 1, 0); // each run's first in `placed`
    std::vector<long> runWidth(runs.size(), 0);
    for (size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        runStart[r] = placed.size();
        FontFace& face = source.FaceAt(run.face);
        if (std::find(shaped.faces.begin(), shaped.faces.end(), &face) == shaped.faces.end())
            shaped.faces.push_back(&face);
        long pen = 0;
        auto place = [&](unsigned index, long advance, long xOffset, long yOffset, int cluster) {
            placed.push_back(PlacedGlyph{&face, index, pen + xOffset, yOffset, cluster});
            pen += advance;
            clusterAdvance[static_cast<size_t>(cluster)] += advance;
            shaped.starts[static_cast<size_t>(cluster)] = 1;
        };
        if (run.plain) {
            for (int i = run.startUnit; i < run.endUnit;) {
                int units;
                const char32_t cp = CodePointAt(text.data(), i, n, &units);
                if (!IsControl(cp))
                    place(face.GlyphIndex(cp), 64L * source.CodePointAdvance(cp), 0, 0, i);
                else
                    shaped.starts[static_cast<size_t>(i)] = 1;
                i += units;
            }
            runWidth[r] = pen;
            continue;
        }
        const std::vector<RunGlyph>& glyphs = ShapeRun(source, text, run);
        for (const RunGlyph& glyph : glyphs)
            place(glyph.index, glyph.advance, glyph.xOffset, glyph.yOffset,
                  run.startUnit + glyph.cluster);
        runWidth[r] = pen;
    }

    runStart[runs.size()] = placed.size();
    shaped.glyphs.reserve(placed.size());
    long x = 0;
    for (size_t r : VisualOrder(runs)) {
        for (size_t g = runStart[r]; g < runStart[r + 1]; ++g) {
            PlacedGlyph glyph = placed[g];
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
