#include "font_files.h"

#include <fontconfig/fontconfig.h>

namespace handset::gdi {
namespace {

std::string FindFile(FcConfig* config, int weight) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    std::string file;
    FcResult result;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

struct Files {
    std::string regular;
    std::string bold;
};

// A configuration of our own, dropped after the two look-ups: fontconfig's global one
// would stay allocated for the life of the process.
Files FindFiles() {
    Files files;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return files;
    files.regular = FindFile(config, FC_WEIGHT_REGULAR);
    files.bold = FindFile(config, FC_WEIGHT_BOLD);
    FcConfigDestroy(config);
    return files;
}

} // namespace

const std::string& SansFontFile(bool bold) {
    static const Files files = FindFiles();
    return bold ? files.bold : files.regular;
}

} // namespace handset::gdi
