// fontconfig, loaded only when the font files are looked up, which a start does only when
// the user's cache of them is missing or out of date: the other starts never map it (nor
// the XML parser it brings), whose relocations would cost each of them.
#pragma once

#include <fontconfig/fontconfig.h>

namespace handset::gdi {

// The calls of fontconfig the look-up makes.
#define VT_FONTCONFIG_CALLS(X)                                                                     \
    X(FcCharSetFirstPage)                                                                          \
    X(FcCharSetNextPage)                                                                           \
    X(FcConfigDestroy)                                                                             \
    X(FcConfigGetConfigDirs)                                                                       \
    X(FcConfigGetConfigFiles)                                                                      \
    X(FcConfigGetFontDirs)                                                                         \
    X(FcConfigSubstitute)                                                                          \
    X(FcDefaultSubstitute)                                                                         \
    X(FcFontMatch)                                                                                 \
    X(FcFontSetDestroy)                                                                            \
    X(FcFontSort)                                                                                  \
    X(FcInitLoadConfigAndFonts)                                                                    \
    X(FcPatternAddInteger)                                                                         \
    X(FcPatternAddString)                                                                          \
    X(FcPatternCreate)                                                                             \
    X(FcPatternDestroy)                                                                            \
    X(FcPatternGetBool)                                                                            \
    X(FcPatternGetCharSet)                                                                         \
    X(FcPatternGetInteger)                                                                         \
    X(FcPatternGetString)                                                                          \
    X(FcStrListDone)                                                                               \
    X(FcStrListNext)

struct FontconfigLibrary {
#define VT_FONTCONFIG_POINTER(name) decltype(&::name) name = nullptr;
    VT_FONTCONFIG_CALLS(VT_FONTCONFIG_POINTER)
#undef VT_FONTCONFIG_POINTER
};

// The library, loaded by the first call of the process. It is installed with the
// platform: a process that cannot load it stops with the reason, as if it were linked.
const FontconfigLibrary& Fontconfig();

} // namespace handset::gdi
