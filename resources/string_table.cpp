/*
 * Turns a list of numbered texts into one RT_STRING entry per string, built on the first request
 * and kept for the life of the program.
 */
#include <string_view>

#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace {

struct StringResource {
    UINT id;
    std::u16string_view text;
};

// 102, 104, 40046 and 40063 are never read by the program.
constexpr StringResource kStrings[] = {
    {IDS_APP_NEW, u"New"},
    {IDS_MAIN_CAPTION, u"Smartphone 2003"},
    {IDS_HELLO, u"Hello Smartphone 2003!"},
    {IDS_NEW, u"New"},
    {IDS_MENU, u"Menu"},
    {IDS_REPLY, u"Reply"},
    {IDS_BACK, u"Back"},
    {IDS_SEND, u"Send"},
    {IDS_SELECT, u"Select"},
    {IDS_SAVE, u"Save"},
    {IDS_CANCEL, u"Cancel"},
    {IDS_LIST_SAVE, u"Save"},
    {IDS_CLOSE, u"Close"},
    {IDS_OK, u"Ok"},
};
constexpr size_t kStringCount = sizeof kStrings / sizeof kStrings[0];

// The platform takes one entry per string: its text without a terminator.
struct StringEntries {
    RESOURCE_ENTRY entries[kStringCount];

    StringEntries() {
        for (size_t i = 0; i < kStringCount; ++i) {
            // The size is in bytes, not characters: "New" gives 3 * 2 = 6. The entry points
            // straight at the literal, which is never freed.
            entries[i] = {RT_STRING, MAKEINTRESOURCE(kStrings[i].id), kStrings[i].text.data(),
                          static_cast<DWORD>(kStrings[i].text.size() * sizeof(WCHAR))};
        }
    }
};

} // namespace

ResourcePart StringTableResources() {
    // Static because the caller gets a pointer into it, which must stay valid after the return.
    static const StringEntries strings;
    return {strings.entries, kStringCount};
}
