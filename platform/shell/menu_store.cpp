// The menu handles and the menu functions of the programming interface.
#include "menu_store.h"

#include <algorithm>
#include <unordered_map>

#include "handset/window_hooks.h"

namespace handset::shell {

namespace {

// Owns every menu. Items name their popups by handle, not by pointer, so each step down a menu
// tree is another lookup here, and a handle whose menu is gone finds nothing.
struct Store {
    std::unordered_map<HMENU, std::unique_ptr<Menu>> menus;
    uintptr_t nextHandle = 0x4D0000;
};

Store& Menus() {
    static Store store;
    return store;
}

// The item named by command (searched depth first through the popups) or by position.
MenuItem* FindItemLocked(HMENU handle, UINT item, UINT flags) {
    // The pointer returned leads into a menu's item vector, so it holds only while ShellMutex() is
    // held and the items stay as they are. With MF_BYPOSITION just the named menu is looked at,
    // not its popups.
    Menu* menu = FindMenuLocked(handle);
    if (menu == nullptr) {
        return nullptr;
    }
    if (flags & MF_BYPOSITION) {
        return item < menu->items.size() ? &menu->items[item] : nullptr;
    }
    for (MenuItem& each : menu->items) {
        if (!each.IsSeparator() && each.id == item) {
            return &each;
        }
        if (each.popup != nullptr) {
            if (MenuItem* found = FindItemLocked(each.popup, item, flags)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Replaces the bits of `mask` in an item's flags; answers the previous bits, or -1.
DWORD ChangeItem(HMENU menu, UINT item, UINT flags, UINT mask) {
    DWORD previous;
    {
        // The lock ends with this block, before the screen is invalidated: the mutex is not
        // recursive, and drawing the menus needs it too.
        ShellLock lock(ShellMutex());
        MenuItem* found = FindItemLocked(menu, item, flags);
        if (found == nullptr) {
            return static_cast<DWORD>(-1);
        }
        previous = found->flags & mask;
        // Only bits inside the mask change. Greying (MF_GRAYED, 1) a checked item (8) under the
        // mask 3 gives 9, and MF_BYPOSITION in `flags` never reaches the item.
        found->flags = (found->flags & ~mask) | (flags & mask);
    }
    // A soft key or an open popup may show the item.
    user::InvalidateScreen();
    return previous;
}

} // namespace

std::mutex& ShellMutex() {
    // Built on first use, so static initialisers in other files can lock it whatever order they
    // run in.
    static std::mutex mutex;
    return mutex;
}

HMENU AddMenuLocked(std::unique_ptr<Menu> menu) {
    Store& store = Menus();
    auto handle = reinterpret_cast<HMENU>(store.nextHandle);
    // Handles only go up and are not given out again after a destroy, so a stale HMENU does not
    // name a newer menu.
    store.nextHandle += 4;
    store.menus[handle] = std::move(menu);
    return handle;
}

Menu* FindMenuLocked(HMENU handle) {
    auto found = Menus().menus.find(handle);
    return found == Menus().menus.end() ? nullptr : found->second.get();
}

void DestroyMenuLocked(HMENU handle) {
    auto found = Menus().menus.find(handle);
    if (found == Menus().menus.end()) {
        return;
    }
    // The menu leaves the map before its popups are visited, because the nested calls erase from
    // the same map. The local pointer keeps the items alive for the loop, and a menu met a second
    // time is no longer found, which ends the recursion.
    std::unique_ptr<Menu> menu = std::move(found->second);
    Menus().menus.erase(found);
    for (const MenuItem& item : menu->items) {
        if (item.popup != nullptr) {
            DestroyMenuLocked(item.popup);
        }
    }
}

HMENU DetachPopupLocked(HMENU handle, int position) {
    Menu* menu = FindMenuLocked(handle);
    if (menu == nullptr || position < 0 || position >= static_cast<int>(menu->items.size())) {
        return nullptr;
    }
    // The item keeps its place and text. The popup stays in the store under its handle, and
    // whoever takes that handle now has to destroy it.
    return std::exchange(menu->items[static_cast<size_t>(position)].popup, nullptr);
}

} // namespace handset::shell

using namespace handset::shell;

BOOL WINAPI DestroyMenu(HMENU menu) {
    ShellLock lock(ShellMutex());
    if (FindMenuLocked(menu) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DestroyMenuLocked(menu);
    return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU menu, int position) {
    ShellLock lock(ShellMutex());
    Menu* found = FindMenuLocked(menu);
    if (found == nullptr || position < 0 || position >= static_cast<int>(found->items.size())) {
        return nullptr;
    }
    return found->items[static_cast<size_t>(position)].popup;
}

int WINAPI GetMenuItemCount(HMENU menu) {
    ShellLock lock(ShellMutex());
    Menu* found = FindMenuLocked(menu);
    return found != nullptr ? static_cast<int>(found->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
    ShellLock lock(ShellMutex());
    MenuItem* item = FindItemLocked(menu, static_cast<UINT>(position), MF_BYPOSITION);
    // A negative position has become a huge unsigned one by now and finds no item. Popups have no
    // command of their own to answer.
    if (position < 0 || item == nullptr || item->popup != nullptr) {
        return static_cast<UINT>(-1);
    }
    return item->id;
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    return ChangeItem(menu, item, flags, MF_CHECKED);
}

BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    // For an item that is not found, the DWORD of all ones comes out as the BOOL -1.
    return static_cast<BOOL>(ChangeItem(menu, item, flags, MF_GRAYED | MF_DISABLED));
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
    ShellLock lock(ShellMutex());
    MenuItem* found = FindItemLocked(menu, item, flags);
    if (found == nullptr) {
        return static_cast<UINT>(-1);
    }
    // MF_POPUP is worked out from the handle, so an item whose popup was detached no longer
    // reports it.
    return (found->flags & ~MF_POPUP) | (found->popup != nullptr ? MF_POPUP : 0);
}

int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int maxCount, UINT flags) {
    ShellLock lock(ShellMutex());
    MenuItem* found = FindItemLocked(menu, item, flags);
    if (found == nullptr) {
        return 0;
    }
    if (text == nullptr || maxCount <= 0) {
        return static_cast<int>(found->text.size());
    }
    // One place is kept for the NUL: with maxCount 5, "Options" is cut to "Opti" and the answer is
    // 4.
    size_t copied = std::min(found->text.size(), static_cast<size_t>(maxCount) - 1);
    std::copy_n(found->text.data(), copied, text);
    text[copied] = 0;
    return static_cast<int>(copied);
}
