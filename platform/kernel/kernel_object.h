// Kernel objects and the process's handle table. A handle holds one reference to its
// object; the object lives while a handle or the kernel itself (a running thread, for
// example) still holds one.
#pragma once

#include <windows.h>

#include <memory>

namespace handset::kernel {

class KernelObject {
  public:
    virtual ~KernelObject() = default;

    // Waits until the object is signalled: WAIT_OBJECT_0 or WAIT_TIMEOUT.
    virtual DWORD Wait(DWORD milliseconds) = 0;
};

// A new handle to `object`; handle values are never reused within a process.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);

// The object behind `handle`, or null when the handle is not open (or not of type T).
std::shared_ptr<KernelObject> Reference(HANDLE handle);
template <typename T> std::shared_ptr<T> ReferenceAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(Reference(handle));
}

// The pseudo-handle of GetCurrentThread.
inline HANDLE CurrentThreadPseudoHandle() {
    return reinterpret_cast<HANDLE>(LONG_PTR{-2});
}

// Records the last error of a call that failed by fault injection: the rule's result
// when it gives one, otherwise the call's usual error.
inline void SetFaultError(int64_t result, DWORD usualError) {
    SetLastError(result != 0 ? static_cast<DWORD>(result) : usualError);
}

} // namespace handset::kernel
