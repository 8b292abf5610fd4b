#include "font_files.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <utility>
#include <vector>

namespace handset::gdi {
namespace {

// One configuration for the life of the process, loaded on the first look-up: fallback
// look-ups come at any time, and loading it again would parse every file once more.
FcConfig* Config() {
    static FcConfig* config = FcInitLoadConfigAndFonts();
    return config;
}

FcPattern* Pattern(const char* family, bool bold) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(Config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

FontFile FileOf(const FcPattern* font) {
    FontFile file;
    FcChar8* path = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch) {
        file.path = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(font, FC_INDEX, 0, &file.index) != FcResultMatch)
            file.index = 0;
    }
    return file;
}

FontFile Match(const char* family, bool bold) {
    FontFile file;
    if (!Config())
        return file;
    FcPattern* pattern = Pattern(family, bold);
    FcResult result;
    if (FcPattern* match = FcFontMatch(Config(), pattern, &result)) {
        file = FileOf(match);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// Outlines, and colour bitmaps (emoji), which are scaled to the text; plain bitmap
// faces come in fixed sizes only.
bool IsDrawable(const FcPattern* font) {
    FcBool scalable = FcFalse;
    FcBool color = FcFalse;
    FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
    FcPatternGetBool(font, FC_COLOR, 0, &color);
    return scalable || color;
}

struct Candidate {
    FontFile file;
    FcCharSet* charset; // owned by the sorted set, which is kept
};

// Every installed face in fontconfig's order of preference for sans-serif text,
// sorted once, on the first character that a face lacks.
const std::vector<Candidate>& Candidates(bool bold) {
    static auto& lists = *new std::map<bool, std::vector<Candidate>>;
    auto it = lists.find(bold);
    if (it != lists.end())
        return it->second;
    std::vector<Candidate> list;
    if (Config()) {
        FcPattern* pattern = Pattern("sans-serif", bold);
        FcResult result;
        if (FcFontSet* sorted = FcFontSort(Config(), pattern, FcFalse, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont; ++i) {
                FcCharSet* charset = nullptr;
                if (!IsDrawable(sorted->fonts[i]) ||
                    FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch)
                    continue;
                FontFile file = FileOf(sorted->fonts[i]);
                if (!file.empty())
                    list.push_back(Candidate{std::move(file), charset});
            }
            // Kept with the configuration: the charsets above belong to it.
            static auto& kept = *new std::vector<FcFontSet*>;
            kept.push_back(sorted);
        }
        FcPatternDestroy(pattern);
    }
    return lists.emplace(bold, std::move(list)).first->second;
}

} // namespace

const FontFile& FaceFile(const std::string& faceName, bool bold) {
    static auto& files = *new std::map<std::pair<bool, bool>, FontFile>;
    // Face names are matched as the handset does, whatever their case.
    std::string lower = faceName;
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool narrow = lower == "nina";
    auto key = std::make_pair(narrow, bold);
    auto it = files.find(key);
    if (it == files.end())
        it =
            files.emplace(key, Match(narrow ? "DejaVu Sans Condensed" : "DejaVu Sans", bold)).first;
    return it->second;
}

FontFile FallbackFile(char32_t cp, bool bold) {
    for (const Candidate& candidate : Candidates(bold)) {
        if (FcCharSetHasChar(candidate.charset, cp))
            return candidate.file;
    }
    return FontFile{};
}

} // namespace handset::gdi
