/*
 * Opens the HarfBuzz and FriBidi libraries at run time and fills one shared table with their
 * functions.
 */
#include "shaping_library.h"

#include "library_loader.h"

namespace handset::gdi {

const ShapingLibrary& Shaping() {
    // A function-local static, so the loading runs once, on the first call, even when threads race
    // to it.
    static const ShapingLibrary library = [] {
        ShapingLibrary loaded;
        // Kept for the whole process: the fonts keep HarfBuzz's objects until exit.
        void* harfbuzz = crt::OpenLibrary(VT_HARFBUZZ_SONAME);
        void* fribidi = crt::OpenLibrary(VT_FRIBIDI_SONAME);
// The member's name doubles as the symbol looked up, so the two must match exactly.
#define VT_SHAPING_RESOLVE(handle, name)                                                           \
    loaded.name = crt::ResolveCall<decltype(loaded.name)>(handle, #name);
#define VT_HARFBUZZ_RESOLVE(name) VT_SHAPING_RESOLVE(harfbuzz, name)
#define VT_FRIBIDI_RESOLVE(name) VT_SHAPING_RESOLVE(fribidi, name)
        VT_HARFBUZZ_CALLS(VT_HARFBUZZ_RESOLVE)
        VT_FRIBIDI_CALLS(VT_FRIBIDI_RESOLVE)
#undef VT_FRIBIDI_RESOLVE
#undef VT_HARFBUZZ_RESOLVE
#undef VT_SHAPING_RESOLVE
        return loaded;
    }();
    return library;
}

} // namespace handset::gdi
