/*
 * Lays out a menu, three soft-key bars and three strings as in-memory resource data and registers
 * them under the given module. MenuTemplate appends words in reading order, so the chain of calls
 * is the menu's layout. The bar data refers to the menu and the strings by id, which ties the
 * separate entries together.
 */
#include "test_resources.h"

#include <aygshell.h>

namespace vt_test {

// A popup entry has no command word, unlike an item; the entries after it belong to it until one
// carries MF_END.
MenuTemplate& MenuTemplate::Popup(const std::u16string& text, WORD flags) {
    words_.push_back(static_cast<WORD>(MF_POPUP | flags));
    Text(text);
    return *this;
}

MenuTemplate& MenuTemplate::Item(WORD command, const std::u16string& text, WORD flags) {
    words_.push_back(flags);
    words_.push_back(command);
    Text(text);
    return *this;
}

// Each UTF-16 unit takes one word, and the closing zero is written even for an empty text, as a
// separator has.
void MenuTemplate::Text(const std::u16string& text) {
    words_.insert(words_.end(), text.begin(), text.end());
    words_.push_back(0);
}

void RegisterShellTestResources(HINSTANCE module) {
    // MF_END marks the last entry of a level: Menu at the top, Drafts in Folders and Exit in Menu.
    // Static storage keeps the registered pointers valid after the return.
    static const std::vector<WORD> menu = MenuTemplate()
                                              .Popup(u"Menu", MF_END)
                                              .Item(kReply, u"Reply")
                                              .Item(kForward, u"Forward", MF_GRAYED)
                                              .Separator()
                                              .Popup(u"Folders")
                                              .Item(kInbox, u"Inbox", MF_CHECKED)
                                              .Item(kDrafts, u"Drafts", MF_END)
                                              .Item(kExit, u"Exit", MF_END)
                                              .Words();
    constexpr WORD kPlain = TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE;
    constexpr WORD kDropDown = TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE;
    // clang-format off
    static const WORD menuBar[] = {
        kMenuBar, 2,
        I_IMAGENONE, kNew, TBSTATE_ENABLED, kPlain, 1, 0, NOMENU,
        I_IMAGENONE, kMenu, TBSTATE_ENABLED, kDropDown, 2, 0, 0};
    static const WORD plainBar[] = {
        0, 2,
        I_IMAGENONE, kNew, TBSTATE_ENABLED, kPlain, 1, 0, NOMENU,
        I_IMAGENONE, kBack, TBSTATE_ENABLED, kPlain, 3, 0, NOMENU};
    // No menu is registered under 299, so making this bar must fail.
    static const WORD brokenBar[] = {
        299, 1,
        I_IMAGENONE, kMenu, TBSTATE_ENABLED, kDropDown, 2, 0, 0};
    // clang-format on
    static const char16_t kNewText[] = u"New";
    static const char16_t kMenuText[] = u"Menu";
    static const char16_t kBackText[] = u"Back";
    // Sizes are in bytes, and those of the strings leave out the terminator: "New" is 3 units, so
    // 6.
    const RESOURCE_ENTRY entries[] = {
        {RT_MENU, MAKEINTRESOURCEW(kMenuBar), menu.data(),
         static_cast<DWORD>(menu.size() * sizeof(WORD))},
        {SHMENUBAR, MAKEINTRESOURCEW(kMenuBar), menuBar, sizeof menuBar},
        {SHMENUBAR, MAKEINTRESOURCEW(kPlainBar), plainBar, sizeof plainBar},
        {SHMENUBAR, MAKEINTRESOURCEW(kBrokenBar), brokenBar, sizeof brokenBar},
        {RT_STRING, MAKEINTRESOURCEW(1), kNewText, 6},
        {RT_STRING, MAKEINTRESOURCEW(2), kMenuText, 8},
        {RT_STRING, MAKEINTRESOURCEW(3), kBackText, 8},
    };
    RegisterResources(module, entries, std::size(entries));
}

} // namespace vt_test
