// Resources registered as data: strings, dialog templates and the program's own kinds.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Checks that resources registered as an array of entries are found again by module, type and
// name. The fixture registers five of them for the program's module before each test, and the
// tests read them through LoadStringW or through FindResourceW, LoadResource and LockResource.
// Pointers are compared by address: the registered arrays are handed out in place, so they have to
// live as long as they are looked up.
const char16_t kCaption[] = u"Smartphone 2003";
const char16_t kNew[] = {u'N', u'e', u'w'}; // without a terminator
const char kBar[] = {1, 2, 3, 4};

class UserResources : public ::testing::Test {
  protected:
    void SetUp() override {
        // Sizes are in bytes. The caption takes 32 with its terminator and kNew takes 6 without
        // one, yet both load as plain strings of 15 and 3 characters.
        const RESOURCE_ENTRY entries[] = {
            {RT_STRING, MAKEINTRESOURCEW(103), kCaption, sizeof kCaption},
            {RT_STRING, MAKEINTRESOURCEW(40001), kNew, sizeof kNew},
            {RT_STRING, MAKEINTRESOURCEW(5), u"", 0},
            {RT_RCDATA, MAKEINTRESOURCEW(101), kBar, sizeof kBar},
            {u"MenuBar", u"Main", kBar, 2},
        };
        ASSERT_TRUE(RegisterResources(module, entries, 5));
    }
    HINSTANCE module = GetModuleHandleW(nullptr);
};

TEST_F(UserResources, LoadStringCopiesWhatFitsAndAnswersZeroForMissingStrings) {
    // The size includes the terminator: 16 just holds the 15 characters, and 6 leaves room for
    // "Smart". String 5 is registered but empty and answers 0, as the unregistered 104 does.
    struct Case {
        UINT id;
        int size;
        int answer;
        std::u16string text;
    } cases[] = {
        {103, 20, 15, u"Smartphone 2003"},
        {103, 16, 15, u"Smartphone 2003"},
        {103, 6, 5, u"Smart"},
        {40001, 20, 3, u"New"},
        {104, 20, 0, u""},
        {5, 20, 0, u""},
    };
    for (const Case& c : cases) {
        WCHAR buffer[20];
        // The filler shows that a terminator is written even when the answer is 0.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(LoadStringW(module, c.id, buffer, c.size), c.answer) << c.id << "/" << c.size;
        EXPECT_EQ(std::u16string(buffer), c.text) << c.id << "/" << c.size;
    }
    LPCWSTR direct = nullptr;
    // With size 0 the buffer argument receives a pointer to the resource itself, and the answer is
    // still the length.
    EXPECT_EQ(LoadStringW(module, 103, reinterpret_cast<LPWSTR>(&direct), 0), 15);
    EXPECT_EQ(direct, kCaption);
}

TEST_F(UserResources, ANullModuleIsTheProgramAndOtherModulesHaveTheirOwn) {
    WCHAR buffer[20];
    EXPECT_EQ(LoadStringW(nullptr, 103, buffer, 20), 15);
    EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(0x7000), 103, buffer, 20), 0);
}

TEST_F(UserResources, FindLoadLockGiveTheRegisteredBytes) {
    HRSRC bar = FindResourceW(module, MAKEINTRESOURCEW(101), RT_RCDATA);
    ASSERT_TRUE(bar);
    EXPECT_EQ(LockResource(LoadResource(module, bar)), kBar);
    EXPECT_EQ(SizeofResource(module, bar), 4u);
    // Names and types match without regard to case. The size is the registered 2, not the 4 bytes
    // of the array.
    HRSRC named = FindResourceW(module, u"MAIN", u"menubar");
    ASSERT_TRUE(named);
    EXPECT_EQ(SizeofResource(module, named), 2u);
    // The type is part of the key: 101 exists only as RT_RCDATA.
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(101), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadResource(module, reinterpret_cast<HRSRC>(0x10)), nullptr);
}

TEST_F(UserResources, RegisteringAgainReplacesTheEntry) {
    const char other[] = {9};
    const RESOURCE_ENTRY entry = {RT_RCDATA, MAKEINTRESOURCEW(101), other, 1};
    ASSERT_TRUE(RegisterResources(module, &entry, 1));
    HRSRC bar = FindResourceW(module, MAKEINTRESOURCEW(101), RT_RCDATA);
    EXPECT_EQ(LockResource(LoadResource(module, bar)), other);
    EXPECT_EQ(SizeofResource(module, bar), 1u);
    // An entry without a type is refused.
    const RESOURCE_ENTRY broken = {nullptr, MAKEINTRESOURCEW(1), other, 1};
    EXPECT_FALSE(RegisterResources(module, &broken, 1));
}

} // namespace
