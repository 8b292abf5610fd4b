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

    int Count() const { return static_cast<int>(items.size()); }
    bool Has(int index) const { return index >= 0 && index < Count(); }
};

StateTable<ListBoxState>& ListBoxes();

void PaintListBox(HWND window, const ListBoxState& state, bool spinBox);
int ListBoxRowHeight(HWND window, const ListBoxState& state);

// Moves the selection as the user does: LBN_SELCHANGE to the parent when it changed.
void SelectByUser(HWND window, int index);

} // namespace handset::controls
