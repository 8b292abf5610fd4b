#include "fontconfig_library.h"

#include "library_loader.h"

namespace handset::gdi {

const FontconfigLibrary& Fontconfig() {
    static const FontconfigLibrary library = [] {
        FontconfigLibrary loaded;
        // Kept for the whole process: a later look-up needs it again.
        void* handle = crt::OpenLibrary(VT_FONTCONFIG_SONAME);
#define VT_FONTCONFIG_RESOLVE(name)                                                                \
    loaded.name = crt::ResolveCall<decltype(loaded.name)>(handle, #name);
        VT_FONTCONFIG_CALLS(VT_FONTCONFIG_RESOLVE)
#undef VT_FONTCONFIG_RESOLVE
        return loaded;
    }();
    return library;
}

} // namespace handset::gdi
