// Opening a library the platform is installed with on its first use rather than at every
// start (where its relocations would cost each start), and finding its calls.
#pragma once

namespace handset::crt {

// The library of shared-object name `soname`, kept for the whole process. One that cannot
// be loaded stops the process with the reason, as the dynamic loader would had it been linked.
void* OpenLibrary(const char* soname);

// The address of `name` in the library `handle` or those it loaded, which must be there.
void* ResolveSymbol(void* handle, const char* name);

template <typename Call> Call ResolveCall(void* handle, const char* name) {
    return reinterpret_cast<Call>(ResolveSymbol(handle, name));
}

} // namespace handset::crt
