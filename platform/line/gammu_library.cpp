/*
 * Loads libGammu once per process and fills a table with one typed pointer for each name in
 * VT_GAMMU_CALLS; a failure is kept as text in the table, which GammuLoaded hands to its caller.
 */
#include "gammu_library.h"

#include <dlfcn.h>

namespace handset::phone {
namespace {

GammuLibrary Load() {
    GammuLibrary library;
    // Kept for the whole process: the line's thread and the console use it until exit.
    void* handle = dlopen(VT_GAMMU_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        library.error = std::string("libGammu cannot be loaded: ") + (why ? why : VT_GAMMU_SONAME);
        return library;
    }
// Resolving goes on after a missing symbol, but the error names only the first.
#define VT_GAMMU_RESOLVE(name)                                                                     \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                 \
    if (library.name == nullptr && library.error.empty()) {                                        \
        library.error = std::string(VT_GAMMU_SONAME " lacks ") + #name;                            \
    }
    VT_GAMMU_CALLS(VT_GAMMU_RESOLVE)
    VT_GAMMU_RESOLVE(PHONE_SMSSubmit)
#undef VT_GAMMU_RESOLVE
    return library;
}

} // namespace

const GammuLibrary& Gammu() {
    // Initialised once even if two threads arrive together. A failed load is kept as well, so it
    // is not tried again.
    static const GammuLibrary library = Load();
    return library;
}

bool GammuLoaded(std::string* error) {
    const GammuLibrary& library = Gammu();
    if (!library.error.empty()) {
        *error = library.error;
        return false;
    }
    return true;
}

} // namespace handset::phone
