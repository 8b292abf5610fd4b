// Creating soft-key bars from their resources, and the bar window's messages.
#include "softkey_bar.h"

#include <aygshell.h>

#include <algorithm>
#include <unordered_map>

#include "bar_resource.h"
#include "handset/faults.h"
#include "handset/menu_walk.h"
#include "handset/window_hooks.h"
#include "popup.h"

namespace handset::shell {

namespace {

constexpr DWORD kHandsetInfoSize = 36; // SHMENUBARINFO with 32-bit handles
// LoadStringW counts the terminator in this size, so a longer label is cut to 63 UTF-16 units.
constexpr int kMaxText = 64;

// Reached only with ShellMutex() held. A Bar pointer taken from here stays valid while other bars
// are added, and ends when its own entry is erased.
std::unordered_map<HWND, Bar>& Bars() { // by bar window
    static std::unordered_map<HWND, Bar> bars;
    return bars;
}

Bar* BarLocked(HWND window) {
    auto found = Bars().find(window);
    return found == Bars().end() ? nullptr : &found->second;
}

std::u16string LoadText(HINSTANCE instance, UINT id) {
    WCHAR text[kMaxText] = {};
    int length = LoadStringW(instance, id, text, kMaxText);
    return std::u16string(text, static_cast<size_t>(std::max(length, 0)));
}

// The bar's own menu: one item per button, a drop-down's popup taken from the resource
// menu. Null when a drop-down's popup is missing.
HMENU BuildBarMenu(const BarDefinition& definition, HINSTANCE instance) {
    bool needsMenu = std::any_of(definition.buttons.begin(), definition.buttons.end(),
                                 [](const BarButton& b) { return b.dropDown; });
    HMENU resourceMenu =
        needsMenu ? LoadMenuW(instance, MAKEINTRESOURCEW(definition.menu)) : nullptr;
    if (needsMenu && resourceMenu == nullptr) {
        return nullptr;
    }
    // Labels are loaded before the lock is taken; only the work on the menu store below needs it.
    std::vector<MenuItem> items;
    for (const BarButton& button : definition.buttons) {
        MenuItem item;
        item.id = button.command;
        item.text = LoadText(instance, button.text);
        item.flags = button.enabled ? MF_ENABLED : MF_GRAYED;
        items.push_back(std::move(item));
    }
    ShellLock lock(ShellMutex());
    bool complete = true;
    for (size_t i = 0; i < definition.buttons.size(); ++i) {
        if (definition.buttons[i].dropDown) {
            items[i].popup = DetachPopupLocked(resourceMenu, definition.buttons[i].popup);
            complete = complete && items[i].popup != nullptr;
        }
    }
    // The popups taken above go on being used by the new bar, so they have to be out of the
    // resource menu before it is destroyed.
    if (resourceMenu != nullptr) {
        DestroyMenuLocked(resourceMenu);
    }
    auto menu = std::make_unique<Menu>();
    menu->items = std::move(items);
    // Even an incomplete menu is added first, because DestroyMenuLocked works on a handle, and
    // that gives the failure below a way to dispose of it.
    HMENU built = AddMenuLocked(std::move(menu));
    if (!complete) {
        DestroyMenuLocked(built);
        return nullptr;
    }
    return built;
}

// Answers with the popup of the first drop-down that carries the command. An unknown bar, an
// unknown command and a plain button all give 0.
LRESULT GetSubMenuOf(HWND window, UINT command) {
    ShellLock lock(ShellMutex());
    Bar* bar = BarLocked(window);
    Menu* menu = bar != nullptr ? FindMenuLocked(bar->menu) : nullptr;
    if (menu == nullptr) {
        return 0;
    }
    for (const MenuItem& item : menu->items) {
        if (item.id == command && item.popup != nullptr) {
            return reinterpret_cast<LRESULT>(item.popup);
        }
    }
    return 0;
}

LRESULT OverrideKey(HWND window, UINT key, LPARAM lParam) {
    ShellLock lock(ShellMutex());
    Bar* bar = BarLocked(window);
    if (bar == nullptr) {
        return FALSE;
    }
    DWORD mask = LOWORD(lParam);
    DWORD flags = HIWORD(lParam);
    DWORD& current = bar->overrides[key];
    // Only the bits in the mask change. With current 2, mask 3 and flags 1 the result is 1; with
    // mask 1 instead, bit 2 is kept and the result is 3.
    current = (current & ~mask) | (flags & mask);
    return TRUE;
}

// Drops the bar's open popup before its menu and its entry, so that the popup state never names a
// bar that is gone. The repaint is asked for once the lock is released.
void ForgetBar(HWND window) {
    {
        ShellLock lock(ShellMutex());
        Bar* bar = BarLocked(window);
        if (bar == nullptr) {
            return;
        }
        if (PopupLocked().bar == window) {
            PopupLocked() = OpenPopup{};
        }
        DestroyMenuLocked(bar->menu);
        Bars().erase(window);
    }
    user::InvalidateScreen();
}

LRESULT CALLBACK BarProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case SHCMBM_GETSUBMENU: return GetSubMenuOf(window, static_cast<UINT>(lParam));
    case SHCMBM_GETMENU: {
        ShellLock lock(ShellMutex());
        Bar* bar = BarLocked(window);
        return bar != nullptr ? reinterpret_cast<LRESULT>(bar->menu) : 0;
    }
    case SHCMBM_OVERRIDEKEY: return OverrideKey(window, static_cast<UINT>(wParam), lParam);
    // This is the last message a window gets, so no later one can look for the erased bar. As a
    // child window, the bar also gets it when its owner is destroyed.
    case WM_NCDESTROY: ForgetBar(window); return DefWindowProcW(window, msg, wParam, lParam);
    default: return DefWindowProcW(window, msg, wParam, lParam);
    }
}

} // namespace

Bar* BarOfOwnerLocked(HWND owner) {
    // The newest bar of a window is its bar.
    Bar* newest = nullptr;
    for (auto& [window, bar] : Bars()) {
        // Newer means the larger handle value, so the result does not depend on the order in which
        // the map is walked.
        if (bar.owner == owner && (newest == nullptr || bar.window > newest->window)) {
            newest = &bar;
        }
    }
    return newest;
}

// Returns copies in button order, so index 0 is the first soft key. The result is empty when the
// bar's menu is not found.
std::vector<SoftKey> SoftKeysLocked(const Bar& bar) {
    std::vector<SoftKey> keys;
    if (Menu* menu = FindMenuLocked(bar.menu)) {
        for (const MenuItem& item : menu->items) {
            keys.push_back({item.id, item.text, item.IsEnabled(), item.popup});
        }
    }
    return keys;
}

void RegisterBarClass() {
    WNDCLASSW cls{};
    // A global class can be used with any module's instance, which SHCreateMenuBar needs because
    // it creates the window with the caller's hInstRes.
    cls.style = CS_GLOBALCLASS;
    cls.lpfnWndProc = BarProc;
    cls.lpszClassName = kBarClass;
    RegisterClassW(&cls);
}

} // namespace handset::shell

using namespace handset::shell;

// Checks the request, builds the menu, creates the window and only then records the bar. Each
// failing step returns FALSE with the caller's hwndMB untouched.
BOOL WINAPI SHCreateMenuBar(SHMENUBARINFO* info) {
    handset::shell::Install(); // keeps the installation linked into every program with a bar
    if (auto fault = handset::faults::Check("SHCreateMenuBar")) {
        // An injected fault with code 0 names no error of its own and is reported as out of
        // memory.
        SetLastError(*fault != 0 ? static_cast<DWORD>(*fault) : ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (info == nullptr ||
        (info->cbSize != sizeof(SHMENUBARINFO) && info->cbSize != kHandsetInfoSize) ||
        !IsWindow(info->hwndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<BarDefinition> definition = ReadBarResource(info->hInstRes, info->nToolBarId);
    HMENU menu = definition ? BuildBarMenu(*definition, info->hInstRes) : nullptr;
    if (menu == nullptr) {
        SetLastError(ERROR_RESOURCE_NOT_FOUND);
        return FALSE;
    }
    // The window has no size and is not made visible; it is there to receive the bar's messages
    // and to be destroyed with its parent.
    HWND window = CreateWindowExW(0, kBarClass, u"", WS_CHILD, 0, 0, 0, 0, info->hwndParent,
                                  nullptr, info->hInstRes, nullptr);
    // No Bar holds the menu yet, so ForgetBar would not find it and it has to be destroyed here.
    if (window == nullptr) {
        ShellLock lock(ShellMutex());
        DestroyMenuLocked(menu);
        return FALSE;
    }
    {
        ShellLock lock(ShellMutex());
        // From here on the menu belongs to the bar, and ForgetBar destroys it. Messages sent while
        // the window was being created found no bar and got the default answers.
        Bars()[window] = Bar{window, info->hwndParent, menu, {}};
    }
    info->hwndMB = window;
    handset::user::InvalidateScreen();
    return TRUE;
}

HWND WINAPI SHFindMenuBar(HWND window) {
    ShellLock lock(ShellMutex());
    Bar* bar = BarOfOwnerLocked(window);
    return bar != nullptr ? bar->window : nullptr;
}
