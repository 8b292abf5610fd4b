// Menus, soft-key bars and strings for the shell tests, registered as the resources of
// the module that creates the bars.
//
//   string 1 "New", 2 "Menu", 3 "Back"
//   menu 200: popup "Menu" { "Reply" 10, "Forward" 11 (greyed), separator,
//                            popup "Folders" { "Inbox" 20 (checked), "Drafts" 21 },
//                            "Exit" 12 }
//   bar 200: "New" sends 1000, "Menu" (1001) opens the popup of menu 200
//   bar 201: "New" sends 1000, "Back" sends 1002
//   bar 202: "Menu" (1001) drops down, but its menu 299 does not exist
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vt_test {

inline constexpr UINT kReply = 10, kForward = 11, kExit = 12, kInbox = 20, kDrafts = 21;
inline constexpr UINT kNew = 1000, kMenu = 1001, kBack = 1002;
inline constexpr UINT kMenuBar = 200, kPlainBar = 201, kBrokenBar = 202;

// Writes a menu resource word by word.
class MenuTemplate {
  public:
    MenuTemplate() : words_{0, 0} {}
    MenuTemplate& Popup(const std::u16string& text, WORD flags = 0);
    MenuTemplate& Item(WORD command, const std::u16string& text, WORD flags = 0);
    MenuTemplate& Separator() { return Item(0, u"", MF_SEPARATOR); }
    const std::vector<WORD>& Words() const { return words_; }

  private:
    void Text(const std::u16string& text);
    std::vector<WORD> words_;
};

// Registers the resources above under `module` (NULL: the program's).
void RegisterShellTestResources(HINSTANCE module);

} // namespace vt_test
