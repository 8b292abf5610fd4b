// Soft-key bars: one per window that asked for one, drawn at the bottom of the screen
// while that window is in the foreground.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "menu_store.h"

namespace handset::shell {

inline constexpr char16_t kBarClass[] = u"SoftKeyBar";

struct Bar {
    HWND window = nullptr;
    HWND owner = nullptr;
    HMENU menu = nullptr;            // one item per soft key, a drop-down's with its popup
    std::map<UINT, DWORD> overrides; // key -> SHMBOF_* flags
};

// A soft key as it stands now.
struct SoftKey {
    UINT command = 0;
    std::u16string text;
    bool enabled = true;
    HMENU popup = nullptr; // null for a plain button
};

// All of these expect ShellMutex() to be held.
Bar* BarOfOwnerLocked(HWND owner);
std::vector<SoftKey> SoftKeysLocked(const Bar& bar);

void RegisterBarClass();

} // namespace handset::shell
