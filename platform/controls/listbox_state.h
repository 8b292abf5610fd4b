// What a list box window keeps: its strings with their data words and the selection.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "control_state.h"

namespace handset::controls {

struct ListBoxItem {
    std::u16string text;
    LPARAM data = 0;
};

struct ListBoxState {
    std::vector<ListBoxItem> items;
    int selection = -1;
    int top = 0;
    bool sorted = false;
    bool notify = false;
    bool focused = false;
    HFONT font = nullptr;
    // While an expandable spin box is expanded: the full-screen list over the screen.
    HWND expanded = nullptr;

    int Count() const { return static_cast<int>(items.size()); }
    bool Has(int index) const { return index >= 0 && index < Count(); }
};

StateTable<ListBoxState>& ListBoxes();

void PaintListBox(HWND window, const ListBoxState& state, bool spinBox);
int ListBoxRowHeight(HWND window, const ListBoxState& state);

// Moves the selection as the user does: LBN_SELCHANGE to the parent when it changed.
void SelectByUser(HWND window, int index);

// An expandable spin box: the action key opens the full-screen list of its strings,
// which Up and Down move through, the action key chooses from and Back closes.
bool WantsExpansionKeys(HWND window, const ListBoxState& state, WPARAM key);
// Answers whether the key was the expansion's.
bool OnExpansionKey(HWND window, ListBoxState& state, WPARAM key);
void CollapseSpinBox(HWND window, ListBoxState& state, bool choose);

} // namespace handset::controls
