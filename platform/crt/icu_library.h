// ICU, loaded the first time a text needs its Unicode algorithms (grapheme clusters,
// character properties, collation): a start whose first screen is plain Latin never maps
// it, whose relocations would cost every start.
#pragma once

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uscript.h>

namespace handset::crt {

// The calls of ICU the platform makes. ICU's headers rename each call to its versioned
// symbol (ucol_open to ucol_open_72, say), so the names below are those of the installed ICU.
#define VT_ICU_CALLS(X)                                                                            \
    X(ubrk_close)                                                                                  \
    X(ubrk_isBoundary)                                                                             \
    X(ubrk_open)                                                                                   \
    X(ubrk_preceding)                                                                              \
    X(ubrk_setText)                                                                                \
    X(u_charDirection)                                                                             \
    X(u_charType)                                                                                  \
    X(u_getIntPropertyValue)                                                                       \
    X(u_hasBinaryProperty)                                                                         \
    X(ucol_close)                                                                                  \
    X(ucol_open)                                                                                   \
    X(ucol_setStrength)                                                                            \
    X(ucol_strcoll)                                                                                \
    X(uscript_getScript)

struct IcuLibrary {
#define VT_ICU_POINTER(name) decltype(&::name) name = nullptr;
    VT_ICU_CALLS(VT_ICU_POINTER)
#undef VT_ICU_POINTER
};

// The library, loaded by the first call of the process. ICU is installed with the platform:
// a process that cannot load it stops with the reason, as it would if it were linked.
const IcuLibrary& Icu();

} // namespace handset::crt
