// The resources as the platform reads them back: strings and dialog templates. The
// soft-key bars and their menus are checked on screen (soft_key_bars_test.cpp).
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>

#include "resources/resource_ids.h"

namespace {

// One string resource: its id and the exact text that loading it must give.
struct StringCase {
    UINT id;
    std::u16string text;
};

// gtest uses this to describe the parameter when a test fails; the id is enough to find the case.
std::ostream& operator<<(std::ostream& out, const StringCase& c) {
    return out << "string " << c.id;
}

class AppStringTable : public ::testing::TestWithParam<StringCase> {};

TEST_P(AppStringTable, LoadsTheText) {
    WCHAR text[64] = {};
    // The return value is the length without the terminator. The longest text in the table has 22
    // characters, so 64 cuts nothing and a wrong length means a wrong resource.
    int length = LoadStringW(GetModuleHandleW(nullptr), GetParam().id, text, 64);
    EXPECT_EQ(length, static_cast<int>(GetParam().text.size()));
    EXPECT_EQ(std::u16string(text), GetParam().text);
}

// Tests are named by id, for example String102, because the texts repeat: "New" and "Save" both
// occur under two ids, and gtest needs unique names.
INSTANTIATE_TEST_SUITE_P(App, AppStringTable,
                         ::testing::Values(StringCase{102, u"New"},
                                           StringCase{103, u"Smartphone 2003"},
                                           StringCase{104, u"Hello Smartphone 2003!"},
                                           StringCase{40001, u"New"}, StringCase{40005, u"Menu"},
                                           StringCase{40019, u"Reply"}, StringCase{40022, u"Back"},
                                           StringCase{40025, u"Send"}, StringCase{40033, u"Select"},
                                           StringCase{40038, u"Save"}, StringCase{40045, u"Cancel"},
                                           StringCase{40046, u"Save"}, StringCase{40063, u"Close"},
                                           StringCase{40070, u"Ok"}),
                         [](const auto& info) { return "String" + std::to_string(info.param.id); });

TEST(AppStringTable, CutsToTheBufferTheCallerGives) {
    // The main window's first caption is read into 20 characters.
    WCHAR text[8] = {};
    // Eight characters hold seven of the text and the terminator, so "Smartphone 2003" is cut to
    // "Smartph" and 7 is returned.
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), IDS_MAIN_CAPTION, text, 8), 7);
    EXPECT_EQ(std::u16string(text), u"Smartph");
}

// The size is in dialog units, as the template stores it, not in pixels; short is the type of the
// template's own size fields.
struct TemplateCase {
    int id;
    short width;
    short height;
};

std::ostream& operator<<(std::ostream& out, const TemplateCase& c) {
    return out << "dialog " << c.id;
}

class AppDialogTemplate : public ::testing::TestWithParam<TemplateCase> {};

// Reads the raw template in place, without creating a dialog: first the fixed header, then the
// variable part behind it as 16-bit words.
TEST_P(AppDialogTemplate, IsAnEmptyPopupWithTheSystemFont) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCE(GetParam().id), RT_DIALOG);
    ASSERT_NE(resource, nullptr);
    // LockResource gives a pointer to the resource data itself, so there is nothing to free
    // afterwards.
    auto header = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, resource)));
    ASSERT_NE(header, nullptr);

    EXPECT_EQ(header->style, 0x800000C0u);
    EXPECT_EQ(header->dwExtendedStyle, 0u);
    // No controls: the screens built on these templates have to create their own.
    EXPECT_EQ(header->cdit, 0);
    EXPECT_EQ(header->x, 0);
    EXPECT_EQ(header->y, 0);
    EXPECT_EQ(header->cx, GetParam().width);
    EXPECT_EQ(header->cy, GetParam().height);

    // No menu, the default class, no title, then 8 points of "System".
    auto words = reinterpret_cast<const WORD*>(header + 1);
    // For each of the first three words, a zero means the entry is absent and takes up just that
    // one word. This is why the font size is found at index 3 and its name at index 4.
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[2], 0);
    EXPECT_EQ(words[3], 8);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(words + 4)), u"System");
    // 18 bytes of header, 8 for the four words and 14 for "System" with its terminator make 40. An
    // exact match shows that nothing follows the font name.
    EXPECT_EQ(SizeofResource(module, resource),
              sizeof(DLGTEMPLATE) + 4 * sizeof(WORD) + 7 * sizeof(WCHAR));
}

INSTANTIATE_TEST_SUITE_P(App, AppDialogTemplate,
                         ::testing::Values(TemplateCase{IDD_SCREEN, 112, 126},
                                           TemplateCase{IDD_SPARE_SCREEN, 147, 86}),
                         [](const auto& info) { return "Dialog" + std::to_string(info.param.id); });

} // namespace
