/*
 * Turns a soft-key bar resource into a BarDefinition. The resource is a run of words: the menu id,
 * the button count, then seven words for each button. The words are copied out and their number
 * checked against the button count before a button is read, and one bad button makes the whole bar
 * absent.
 */
#include "bar_resource.h"

#include <aygshell.h>

#include <cstring>

namespace handset::shell {

namespace {

constexpr size_t kWordsPerButton = 7;
constexpr size_t kMaxButtons = 2;

} // namespace

std::optional<BarDefinition> ReadBarResource(HINSTANCE instance, UINT id) {
    HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(id), SHMENUBAR);
    HGLOBAL loaded = resource != nullptr ? LoadResource(instance, resource) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        return std::nullopt;
    }
    size_t count = SizeofResource(instance, resource) / sizeof(WORD);
    std::vector<WORD> words(count);
    std::memcpy(words.data(), data, count * sizeof(WORD));
    // The size test comes first so that words[1] exists when it is read. Two buttons need 2 + 2 *
    // 7 = 16 words.
    if (count < 2 || words[1] == 0 || words[1] > kMaxButtons ||
        count < 2 + words[1] * kWordsPerButton) {
        return std::nullopt;
    }
    BarDefinition bar;
    bar.menu = words[0];
    for (size_t i = 0; i < words[1]; ++i) {
        const WORD* button = &words[2 + i * kWordsPerButton];
        BarButton parsed;
        parsed.command = button[1];
        parsed.enabled = (button[2] & TBSTATE_ENABLED) != 0;
        parsed.dropDown = (button[3] & TBSTYLE_DROPDOWN) != 0;
        parsed.text = button[4];
        parsed.popup = button[6] == NOMENU ? -1 : button[6];
        // A drop-down without a popup would have nothing to open.
        if (parsed.dropDown && parsed.popup < 0) {
            return std::nullopt;
        }
        bar.buttons.push_back(parsed);
    }
    return bar;
}

} // namespace handset::shell
