// The shell's part of the UI dump: the soft keys of the foreground window and the open
// popup menu.
#include <nlohmann/json.hpp>

#include "../controls/json_text.h"
#include "handset/window_hooks.h"
#include "popup.h"
#include "shell_parts.h"
#include "softkey_bar.h"

namespace handset::shell {

namespace {

using controls::JsonText;

nlohmann::json ItemsJsonLocked(const std::vector<MenuItem>& items, int depth);

// Answers null for a menu that is gone. The depth limit ends the recursion and allows nine levels
// of lists, as many as a menu resource can nest.
nlohmann::json PopupJsonLocked(HMENU popup, int depth) {
    Menu* menu = FindMenuLocked(popup);
    return menu != nullptr && depth < 8 ? ItemsJsonLocked(menu->items, depth + 1)
                                        : nlohmann::json();
}

nlohmann::json ItemsJsonLocked(const std::vector<MenuItem>& items, int depth) {
    nlohmann::json list = nlohmann::json::array();
    for (const MenuItem& item : items) {
        bool isPopup = item.popup != nullptr;
        // Each inner brace is a pair that starts with a string, so nlohmann::json builds an
        // object, not an array. The id is null for popups and separators, which carry no command.
        list.push_back(
            {{"id", isPopup || item.IsSeparator() ? nlohmann::json() : nlohmann::json(item.id)},
             {"text", JsonText(item.text)},
             {"enabled", item.IsEnabled()},
             {"checked", item.IsChecked()},
             {"separator", item.IsSeparator()},
             {"popup", isPopup ? PopupJsonLocked(item.popup, depth) : nlohmann::json()}});
    }
    return list;
}

void DumpShell(HWND foreground, nlohmann::json& dump) {
    nlohmann::json softkeys = nlohmann::json::array();
    // `menu` and `highlight` stay null and `depth` stays 0 unless this window's own popup is open,
    // so the dump has the same four entries in every case.
    nlohmann::json menu;
    nlohmann::json highlight;
    size_t depth = 0;
    {
        ShellLock lock(ShellMutex());
        Bar* bar = BarOfOwnerLocked(foreground);
        if (bar != nullptr) {
            for (const SoftKey& key : SoftKeysLocked(*bar)) {
                softkeys.push_back({{"text", JsonText(key.text)}, {"enabled", key.enabled}});
            }
            const OpenPopup& popup = PopupLocked();
            if (popup.IsOpen() && popup.bar == bar->window) {
                // The innermost open popup is the one the keys work on.
                const OpenLevel& level = popup.levels.back();
                if (Menu* open = FindMenuLocked(level.menu)) {
                    // The count starts again at 0 here, however deep this level lies among the
                    // open ones.
                    menu = ItemsJsonLocked(open->items, 0);
                }
                // A level with nothing to choose has -1, which is dumped as null. Other values
                // index the "menu" list, separators counted.
                if (level.highlight >= 0) {
                    highlight = level.highlight;
                }
                // Counts all open levels, although "menu" lists only the innermost with whatever
                // hangs below it.
                depth = popup.levels.size();
            }
        }
    }
    dump["softkeys"] = softkeys;
    dump["menu"] = menu;
    dump["menu_highlight"] = highlight;
    dump["menu_depth"] = depth;
}

} // namespace

void InstallDumpSections() {
    user::AddDumpSection(DumpShell);
}

} // namespace handset::shell
