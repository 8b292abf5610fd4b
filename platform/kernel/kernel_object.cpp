#include "kernel_object.h"

#include <mutex>
#include <unordered_map>

namespace handset::kernel {
namespace {

struct HandleTable {
    std::mutex lock;
    // Multiples of 4 from 0x100, as handles look on the handset.
    uintptr_t next = 0x100;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
};

HandleTable& Table() {
    // Never destroyed: detached threads may close handles while the process exits, and
    // the objects' locks on named objects are released by the process's end anyway.
    static HandleTable* table = new HandleTable;
    return *table;
}

} // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> Reference(HANDLE handle) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second;
}

} // namespace handset::kernel

using handset::kernel::KernelObject;

BOOL WINAPI CloseHandle(HANDLE object) {
    if (object == handset::kernel::CurrentThreadPseudoHandle()) {
        return TRUE;
    }
    std::shared_ptr<KernelObject> released;
    {
        auto& table = handset::kernel::Table();
        std::lock_guard guard(table.lock);
        auto it = table.objects.find(reinterpret_cast<uintptr_t>(object));
        if (it == table.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        released = std::move(it->second);
        table.objects.erase(it);
    }
    // The object may go here, outside the table's lock: its destructor may take other locks.
    released.reset();
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    std::shared_ptr<KernelObject> target = handset::kernel::Reference(object);
    if (!target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return target->Wait(milliseconds);
}
