// Resources the program registers as data: found by module, type and name.
#include "window_state.h"

#include <algorithm>

namespace handset::user {
namespace {

HINSTANCE ModuleOrProgram(HINSTANCE module) {
    return module ? module : GetModuleHandleW(nullptr);
}

// Type and name are compared as the keys NameKey builds, the same form RegisterResources stores. A
// null module means the program itself. The pointer belongs to the list, and the lock must be
// held.
ResourceRecord* FindRecord(HINSTANCE module, LPCWSTR name, LPCWSTR type) {
    const std::u16string typeKey = NameKey(type);
    const std::u16string nameKey = NameKey(name);
    module = ModuleOrProgram(module);
    for (auto& record : S().resources) {
        if (record->module == module && record->type == typeKey && record->name == nameKey) {
            return record.get();
        }
    }
    return nullptr;
}

// Compares addresses without reading through the handle, so a stale or made-up value can be
// tested.
bool Known(HRSRC resource) {
    auto& all = S().resources;
    return std::any_of(all.begin(), all.end(), [&](const std::unique_ptr<ResourceRecord>& r) {
        return reinterpret_cast<HRSRC>(r.get()) == resource;
    });
}

} // namespace

// Counts the bytes from data to the end of the resource it points into: for 64 bytes at 1000, 1040
// gives 24. The end itself, 1064, and unrelated pointers give 0.
size_t ResourceBytesFrom(const void* data) {
    Lock lock(S().lock);
    auto p = static_cast<const uint8_t*>(data);
    for (auto& record : S().resources) {
        auto begin = static_cast<const uint8_t*>(record->data);
        if (p >= begin && p < begin + record->size) {
            return static_cast<size_t>(begin + record->size - p);
        }
    }
    return 0;
}

} // namespace handset::user

using namespace handset::user;

// Keeps the data pointers without copying, so the data must outlive its use. Entries ahead of an
// invalid one stay registered when the call fails.
BOOL WINAPI RegisterResources(HINSTANCE module, const RESOURCE_ENTRY* entries, size_t count) {
    if (!entries && count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    module = ModuleOrProgram(module);
    Lock lock(S().lock);
    for (size_t i = 0; i < count; ++i) {
        const RESOURCE_ENTRY& entry = entries[i];
        if (!entry.type || !entry.name || (!entry.data && entry.size)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Registering the same key again updates the record in place, so HRSRC values already
        // handed out stay valid and see the new data.
        if (ResourceRecord* existing = FindRecord(module, entry.name, entry.type)) {
            existing->data = entry.data;
            existing->size = entry.size;
            continue;
        }
        // Each record has its own allocation because its address serves as the HRSRC; growing the
        // list must not move it.
        S().resources.push_back(std::make_unique<ResourceRecord>(ResourceRecord{
            module, NameKey(entry.type), NameKey(entry.name), entry.data, entry.size}));
    }
    return TRUE;
}

HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Lock lock(S().lock);
    ResourceRecord* record = FindRecord(module, name, type);
    if (!record) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(record);
}

// The returned handle is the registered data pointer itself, which is why LockResource has only to
// pass it through.
HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) {
    Lock lock(S().lock);
    if (!Known(resource)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<void*>(reinterpret_cast<ResourceRecord*>(resource)->data);
}

LPVOID WINAPI LockResource(HGLOBAL data) {
    return data;
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) {
    Lock lock(S().lock);
    return Known(resource) ? reinterpret_cast<ResourceRecord*>(resource)->size : 0;
}

// By the Win32 convention, zero means success here; nothing was allocated, so there is nothing to
// free.
BOOL WINAPI FreeResource(HGLOBAL) {
    return FALSE;
}

// Each string is its own record under its id. Size is in bytes and the length stops at the first
// NUL: 12 bytes holding "Hello" and a NUL are 6 units and give 5.
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int maxCount) {
    if (!buffer) {
        return 0;
    }
    const char16_t* text = nullptr;
    size_t length = 0;
    {
        Lock lock(S().lock);
        if (ResourceRecord* record = FindRecord(instance, MAKEINTRESOURCEW(id), RT_STRING)) {
            text = static_cast<const char16_t*>(record->data);
            const size_t units = record->size / sizeof(char16_t);
            length = std::find(text, text + units, u'\0') - text;
        }
    }
    // In this mode buffer receives a pointer to the registered text instead of characters. The
    // returned length matters, as the text need not end in NUL.
    if (maxCount == 0) {
        *reinterpret_cast<LPCWSTR*>(buffer) = length ? text : nullptr;
        return static_cast<int>(length);
    }
    if (maxCount < 0) {
        return 0;
    }
    // One unit is kept for the NUL: "Hello" with maxCount 4 gives "Hel" and returns 3. A missing
    // string gives an empty buffer and 0.
    const size_t count = std::min(length, static_cast<size_t>(maxCount) - 1);
    std::copy_n(text ? text : u"", count, buffer);
    buffer[count] = 0;
    return static_cast<int>(count);
}
