// The keys the shell takes before the focused window sees them: the two soft keys, an
// overridden Back key, and every key while a popup menu is open.
#include <aygshell.h>

#include <optional>
#include <map>

#include "handset/window_hooks.h"
#include "popup.h"
#include "shell_parts.h"
#include "softkey_bar.h"

namespace handset::shell {

namespace {

// A message chosen under the shell lock and kept until FilterKey can post it without the lock.
struct Posting {
    HWND window;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// A zero high word and a zero lParam are how WM_COMMAND marks a menu choice, as opposed to a
// control's notification.
Posting Command(HWND owner, UINT command) {
    return {owner, WM_COMMAND, MAKEWPARAM(command, 0), 0};
}

// A plain key yields a command for the bar's owner. A drop-down opens its popup and yields
// nothing, as does a disabled key or an index past the last button.
std::optional<Posting> PressSoftKeyLocked(const Bar& bar, int index) {
    std::vector<SoftKey> keys = SoftKeysLocked(bar);
    if (index >= static_cast<int>(keys.size()) || !keys[static_cast<size_t>(index)].enabled) {
        return std::nullopt;
    }
    const SoftKey& key = keys[static_cast<size_t>(index)];
    if (key.popup == nullptr) {
        return Command(bar.owner, key.command);
    }
    OpenPopup& popup = PopupLocked();
    // The state is replaced before the first level is opened, so nothing of an earlier popup
    // remains below it.
    popup = OpenPopup{bar.window, index, {}};
    OpenLevelLocked(key.popup);
    return std::nullopt;
}

void CloseLevelLocked(OpenPopup& popup) {
    popup.levels.pop_back();
    // A popup without levels is reset as a whole, because PopupKeyLocked reads the last level and
    // must not meet an empty list.
    if (popup.levels.empty()) {
        popup = OpenPopup{};
    }
}

// Needs an open popup with at least one level, and the bar it belongs to. The only keys that yield
// a message are those that choose an enabled item.
std::optional<Posting> PopupKeyLocked(OpenPopup& popup, const Bar& bar, UINT key) {
    OpenLevel& level = popup.levels.back();
    Menu* menu = FindMenuLocked(level.menu);
    const MenuItem* item = menu != nullptr && level.highlight >= 0
                               ? &menu->items[static_cast<size_t>(level.highlight)]
                               : nullptr;
    switch (key) {
    case VK_UP:
    case VK_DOWN:
        if (level.highlight >= 0) {
            level.highlight = SelectableLocked(level.menu, level.highlight, key == VK_UP ? -1 : 1);
        }
        break;
    case VK_RIGHT:
    case VK_RETURN:
        if (item != nullptr && item->popup != nullptr) {
            OpenLevelLocked(item->popup);
        } else if (item != nullptr && key == VK_RETURN && item->IsEnabled()) {
            // The reset below destroys the level that `level` refers to, so the command is read
            // first and nothing of the level is used afterwards.
            UINT command = item->id;
            popup = OpenPopup{};
            return Command(bar.owner, command);
        }
        break;
    case VK_LEFT:
        // Left goes back only from a nested popup; the outermost one stays open.
        if (popup.levels.size() > 1) {
            CloseLevelLocked(popup);
        }
        break;
    case VK_TBACK: CloseLevelLocked(popup); break;
    case VK_TSOFT1:
    case VK_TSOFT2:
        // The soft key that opened the popup goes back one level, the other closes all of it. If
        // the second key (index 1) opened it, VK_TSOFT2 steps back and VK_TSOFT1 closes
        // everything.
        if ((key == VK_TSOFT1 ? 0 : 1) == popup.softKey) {
            CloseLevelLocked(popup);
        } else {
            popup = OpenPopup{};
        }
        break;
    default: break;
    }
    return std::nullopt;
}

struct Press {
    bool taken = false;  // the release is taken too
    bool notify = false; // the release is reported as WM_HOTKEY too
};

// Decides under the lock what a key press does; the posting and the repaint happen
// after it.
Press HandlePressLocked(HWND foreground, UINT key, std::optional<Posting>* post, bool* repaint) {
    OpenPopup& popup = PopupLocked();
    Bar* bar = BarOfOwnerLocked(foreground);
    // This also covers a window that has since got a newer bar. The press then goes on below as if
    // no popup had been open.
    if (popup.IsOpen() && (bar == nullptr || popup.bar != bar->window)) {
        popup = OpenPopup{}; // its window is no longer in front
        *repaint = true;
    }
    if (popup.IsOpen()) {
        *post = PopupKeyLocked(popup, *bar, key);
        *repaint = true;
        // Keys that PopupKeyLocked does nothing with are taken as well, so none reaches the window
        // behind the popup.
        return {true, false};
    }
    if (bar == nullptr) {
        return {};
    }
    if (key == VK_TSOFT1 || key == VK_TSOFT2) {
        *post = PressSoftKeyLocked(*bar, key == VK_TSOFT1 ? 0 : 1);
        *repaint = true;
        return {true, false};
    }
    auto found = bar->overrides.find(key);
    DWORD flags = found != bar->overrides.end() ? found->second : 0;
    // The two flags act separately: a key with only SHMBOF_NOTIFY is reported to the owner and
    // still reaches the focused window.
    Press press{(flags & SHMBOF_NODEFAULT) != 0, (flags & SHMBOF_NOTIFY) != 0};
    if (press.notify) {
        *post = Posting{bar->owner, WM_HOTKEY, key, MAKELPARAM(0, key)};
    }
    return press;
}

// The presses whose releases are not plain key releases, by key.
std::map<UINT, std::pair<HWND, Press>>& Presses() {
    static std::map<UINT, std::pair<HWND, Press>> presses;
    return presses;
}

// Returns whether the key is kept from the focused window. A release follows what was recorded for
// its press, not the state at release time, so a press that closed the popup also has its release
// taken.
bool FilterKey(HWND foreground, UINT key, bool down) {
    std::optional<Posting> post;
    bool repaint = false;
    bool taken = false;
    {
        ShellLock lock(ShellMutex());
        if (down) {
            Press press = HandlePressLocked(foreground, key, &post, &repaint);
            taken = press.taken;
            if (press.taken || press.notify) {
                // The owner is recorded at the press, so the release is reported to the same
                // window even if another has come to the front. Reading `post` is valid here
                // because notify is only set together with it.
                Presses()[key] = {press.notify ? post->window : nullptr, press};
            }
        } else if (auto found = Presses().find(key); found != Presses().end()) {
            auto [owner, press] = found->second;
            Presses().erase(found);
            taken = press.taken;
            if (press.notify) {
                post = Posting{owner, WM_HOTKEY, key, MAKELPARAM(MOD_KEYUP, key)};
            }
        }
    }
    if (post) {
        PostMessageW(post->window, post->msg, post->wParam, post->lParam);
    }
    if (repaint) {
        user::InvalidateScreen();
    }
    return taken;
}

} // namespace

void InstallKeyFilter() {
    user::AddKeyFilter(FilterKey);
}

} // namespace handset::shell
