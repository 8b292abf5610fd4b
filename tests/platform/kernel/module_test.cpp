/*
 * Checks that the program sees itself as a single module with a fixed path on the device, and that
 * the path is cut properly for small buffers.
 */
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

namespace {

const std::u16string kPath = u"\\Program Files\\Vantorel\\Vantorel.exe";

TEST(KernelModule, GivesTheProgramsPathOnTheDevice) {
    HMODULE module = GetModuleHandleW(nullptr);
    ASSERT_NE(module, nullptr);
    // A null handle and the program's own handle must give the same path.
    for (HMODULE m : {module, static_cast<HMODULE>(nullptr)}) {
        WCHAR buffer[MAX_PATH] = {};
        DWORD length = GetModuleFileNameW(m, buffer, MAX_PATH);
        EXPECT_EQ(length, kPath.size());
        EXPECT_EQ(std::u16string(buffer), kPath);
    }
}

TEST(KernelModule, CutsThePathToTheBufferAndTerminatesIt) {
    struct Case {
        DWORD size;
        DWORD length;
        bool cut;
    };
    // The path has 36 characters, so 37 is the smallest size that holds it with its terminator.
    // Size 36 gives 35 characters, size 10 gives 9 and size 1 only the terminator.
    const DWORD full = static_cast<DWORD>(kPath.size());
    const Case cases[] = {
        {full + 1, full, false}, {full, full - 1, true}, {10, 9, true}, {1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        WCHAR buffer[64];
        // The filler shows whether anything is written past the stated size; the buffer's 64 units
        // leave room to look at index 37.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, c.size), c.length);
        EXPECT_EQ(std::u16string(buffer), kPath.substr(0, c.length));
        EXPECT_EQ(buffer[c.size], u'#'); // nothing written past the buffer
        EXPECT_EQ(GetLastError(), c.cut ? static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER) : 0u);
    }
    WCHAR untouched = u'#';
    EXPECT_EQ(GetModuleFileNameW(nullptr, &untouched, 0), 0u);
    EXPECT_EQ(untouched, u'#');
}

TEST(KernelModule, KnowsOnlyTheProgram) {
    HMODULE program = GetModuleHandleW(nullptr);
    EXPECT_EQ(GetModuleHandleW(u"Vantorel.exe"), program);
    // The name matches regardless of case and without its extension.
    EXPECT_EQ(GetModuleHandleW(u"VANTOREL"), program);
    EXPECT_EQ(GetModuleHandleW(u"other.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    int other = 0;
    WCHAR buffer[MAX_PATH];
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&other), buffer, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

} // namespace
