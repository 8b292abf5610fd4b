#include "icu_library.h"

#include "library_loader.h"

namespace handset::crt {

const IcuLibrary& Icu() {
    static const IcuLibrary library = [] {
        IcuLibrary loaded;
        // Kept for the whole process; the second holds the collation, over the first.
        OpenLibrary(VT_ICU_UC_SONAME);
        void* handle = OpenLibrary(VT_ICU_I18N_SONAME);
#define VT_ICU_RESOLVE(name)                                                                       \
    loaded.name = ResolveCall<decltype(loaded.name)>(handle, VT_ICU_NAME(name));
#define VT_ICU_NAME(name) VT_ICU_STRING(name)
#define VT_ICU_STRING(name) #name
        VT_ICU_CALLS(VT_ICU_RESOLVE)
#undef VT_ICU_STRING
#undef VT_ICU_NAME
#undef VT_ICU_RESOLVE
        return loaded;
    }();
    return library;
}

} // namespace handset::crt
