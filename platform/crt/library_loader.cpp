/*
 * Wraps dlopen and dlsym so callers need no null checks: either failure prints to stderr and
 * aborts.
 */
#include "library_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace handset::crt {

void* OpenLibrary(const char* soname) {
    // RTLD_NOW makes unresolved functions fail here, not at their first call.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        std::fprintf(stderr, "cannot load %s: %s\n", soname, why ? why : "unknown reason");
        std::abort();
    }
    return handle;
}

void* ResolveSymbol(void* handle, const char* name) {
    // A symbol whose address is null counts as missing too.
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "a loaded library lacks %s\n", name);
        std::abort();
    }
    return symbol;
}

} // namespace handset::crt
