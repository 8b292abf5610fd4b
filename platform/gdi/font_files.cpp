#include "font_files.h"

#include <fontconfig/fontconfig.h>

#include <utility>
#include <vector>

namespace handset::gdi {
namespace {

FcPattern* Pattern(FcConfig* config, const char* family, bool bold) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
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

FontFile Match(FcConfig* config, const char* family, bool bold) {
    FontFile file;
    FcPattern* pattern = Pattern(config, family, bold);
    FcResult result;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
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
    const FcCharSet* charset; // belongs to the sorted set it came from, which is kept
};

// Every installed face in fontconfig's order of preference for sans-serif text. The
// sorted set holds its fonts' caches, so it stays usable without the configuration.
std::vector<Candidate> SortedCandidates(FcConfig* config, bool bold) {
    std::vector<Candidate> list;
    FcPattern* pattern = Pattern(config, "sans-serif", bold);
    FcResult result;
    if (FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
        for (int i = 0; i < sorted->nfont; ++i) {
            FcCharSet* charset = nullptr;
            if (!IsDrawable(sorted->fonts[i]) ||
                FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch)
                continue;
            FontFile file = FileOf(sorted->fonts[i]);
            if (!file.empty())
                list.push_back(Candidate{std::move(file), charset});
        }
        static auto& kept = *new std::vector<FcFontSet*>;
        kept.push_back(sorted);
    }
    FcPatternDestroy(pattern);
    return list;
}

struct Files {
    FontFile faces[2][2];                // [narrow][bold]
    std::vector<Candidate> fallbacks[2]; // [bold]
};

// Everything is looked up in one configuration of our own, dropped at once: loading
// one parses every configuration file, and fontconfig's global one would stay
// allocated for the life of the process.
Files FindFiles() {
    Files files;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return files;
    for (int bold = 0; bold < 2; ++bold) {
        files.faces[1][bold] = Match(config, "DejaVu Sans Condensed", bold);
        files.faces[0][bold] = Match(config, "DejaVu Sans", bold);
        files.fallbacks[bold] = SortedCandidates(config, bold);
    }
    FcConfigDestroy(config);
    return files;
}

const Files& TheFiles() {
    static const Files& files = *new Files(FindFiles());
    return files;
}

} // namespace

bool IsNarrowFace(const std::string& faceName) {
    // Face names are matched as the handset does, whatever their case.
    std::string lower = faceName;
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "nina";
}

const FontFile& FaceFile(const std::string& faceName, bool bold) {
    return TheFiles().faces[IsNarrowFace(faceName)][bold];
}

FontFile FallbackFile(char32_t cp, bool bold) {
    for (const Candidate& candidate : TheFiles().fallbacks[bold]) {
        if (FcCharSetHasChar(candidate.charset, cp))
            return candidate.file;
    }
    return FontFile{};
}

} // namespace handset::gdi
