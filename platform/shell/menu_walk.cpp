/*
 * Works out which keys lead from the present state of the foreground window's soft keys and menus
 * to the item a path names. The walk is computed from the stored bar and menus and returned as a
 * list; no key is sent here. Both public functions take ShellMutex() themselves, and it cannot be
 * taken twice by one thread, so a caller must not hold it.
 */
#include "handset/menu_walk.h"

#include "../controls/json_text.h"
#include "popup.h"
#include "softkey_bar.h"

namespace handset::shell {

namespace {

// "Menu/New" gives "Menu" and "New". An empty path gives one empty part, so WalkMenu can count on
// parts[0]. The views point into the caller's `path`.
std::vector<std::u16string_view> SplitPath(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find(u'/', start);
        parts.push_back(
            path.substr(start, slash == std::u16string_view::npos ? slash : slash - start));
        if (slash == std::u16string_view::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

MenuWalk Fail(std::string error) {
    return MenuWalk{false, {}, std::move(error)};
}

std::string Quoted(std::u16string_view text) {
    return "\"" + controls::JsonText(text) + "\"";
}

} // namespace

MenuWalk WalkMenu(HWND foreground, std::u16string_view path) {
    std::vector<std::u16string_view> parts = SplitPath(path);
    MenuWalk walk;
    ShellLock lock(ShellMutex());
    Bar* bar = BarOfOwnerLocked(foreground);
    if (bar == nullptr) {
        return Fail("the window in front has no soft keys");
    }
    const OpenPopup& popup = PopupLocked();
    if (popup.IsOpen() && popup.bar == bar->window) {
        // One Back for each open level, so that the walk starts from a closed popup: two open
        // levels give two.
        walk.keys.assign(popup.levels.size(), VK_TBACK);
    }
    std::vector<SoftKey> keys = SoftKeysLocked(*bar);
    size_t index = 0;
    while (index < keys.size() && keys[index].text != parts[0]) {
        ++index;
    }
    if (index == keys.size()) {
        return Fail("no soft key " + Quoted(parts[0]));
    }
    if (!keys[index].enabled) {
        return Fail("soft key " + Quoted(parts[0]) + " is greyed");
    }
    walk.keys.push_back(index == 0 ? VK_TSOFT1 : VK_TSOFT2);
    HMENU menu = keys[index].popup;
    if (parts.size() > 1 && menu == nullptr) {
        return Fail("soft key " + Quoted(parts[0]) + " opens no menu");
    }
    for (size_t part = 1; part < parts.size(); ++part) {
        Menu* level = FindMenuLocked(menu);
        int target = -1;
        for (size_t i = 0; level != nullptr && i < level->items.size(); ++i) {
            if (!level->items[i].IsSeparator() && level->items[i].text == parts[part]) {
                target = static_cast<int>(i);
                break;
            }
        }
        if (target < 0) {
            return Fail("no item " + Quoted(parts[part]) + " in the menu");
        }
        const MenuItem& item = level->items[static_cast<size_t>(target)];
        // This check must come before the loop below: SelectableLocked passes over a greyed item,
        // so the loop would go round without ever meeting it.
        if (!item.IsEnabled()) {
            return Fail("item " + Quoted(parts[part]) + " is greyed");
        }
        // Down from the first choosable item, as the popup opens, to the target.
        for (int at = SelectableLocked(menu, -1, 1); at != target;
             at = SelectableLocked(menu, at, 1)) {
            // With A, a separator, a greyed B and then C, reaching C takes one Down, since `at`
            // goes from 0 straight to 3.
            walk.keys.push_back(VK_DOWN);
        }
        bool last = part + 1 == parts.size();
        if (!last && item.popup == nullptr) {
            return Fail("item " + Quoted(parts[part]) + " opens no menu");
        }
        // An item with a popup gets Right even at the end of the path; Return is kept for plain
        // commands.
        walk.keys.push_back(item.popup != nullptr ? VK_RIGHT : VK_RETURN);
        menu = item.popup;
    }
    walk.ok = true;
    return walk;
}

size_t OpenMenuDepth(HWND foreground) {
    ShellLock lock(ShellMutex());
    Bar* bar = BarOfOwnerLocked(foreground);
    const OpenPopup& popup = PopupLocked();
    return bar != nullptr && popup.IsOpen() && popup.bar == bar->window ? popup.levels.size() : 0;
}

} // namespace handset::shell
