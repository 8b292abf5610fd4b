// The program is the handset's only module, installed where its data files live.
#include <windows.h>

#include <algorithm>
#include <string_view>

namespace {

constexpr std::u16string_view kModulePath = u"\\Program Files\\Vantorel\\Vantorel.exe";

// The handle is just the address of a static object: unique, never null and the same on every
// call, so handles can be compared directly.
HMODULE ProgramModule() {
    static HINSTANCE__ module{};
    return &module;
}

// The four-iterator std::equal also compares lengths, so a mere prefix does not match. Only A to Z
// are folded; other letters must match exactly.
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

} // namespace

HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName) {
    if (moduleName == nullptr) {
        return ProgramModule();
    }
    std::u16string_view name(moduleName);
    std::u16string_view fileName = kModulePath.substr(kModulePath.rfind(u'\\') + 1);
    // Three spellings match, in any ASCII case: "Vantorel.exe", the full path and the bare
    // "Vantorel".
    if (EqualsIgnoringAsciiCase(name, fileName) || EqualsIgnoringAsciiCase(name, kModulePath) ||
        EqualsIgnoringAsciiCase(name, fileName.substr(0, fileName.rfind(u'.')))) {
        return ProgramModule();
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    if (module != nullptr && module != ProgramModule()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Must come before the subtraction below, where a size of 0 would wrap to a huge limit.
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // One unit is reserved for the terminator. The path has 36 units, so a size of 37 holds it
    // all, while a size of 10 yields 9 units, a terminator and a return value of 9.
    size_t copied = std::min<size_t>(kModulePath.size(), size - 1);
    std::copy_n(kModulePath.begin(), copied, fileName);
    fileName[copied] = u'\0';
    if (copied < kModulePath.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    }
    return static_cast<DWORD>(copied);
}
