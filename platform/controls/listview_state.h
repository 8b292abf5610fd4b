// What a list view window keeps besides its rows and columns.
#pragma once

#include <windows.h>

#include "control_state.h"
#include "listview_model.h"

namespace handset::controls {

struct ListViewState {
    ListViewState(bool sorted, bool singleSelection) : model(sorted, singleSelection) {}

    ListViewModel model;
    HFONT font = nullptr;
    DWORD extendedStyle = 0; // LVS_EX_*
    bool ownerDraw = false;
    bool showSelectionAlways = false;
    bool focused = false;
    int rowHeight = 0; // 0 until measured (again after WM_SETFONT)
};

StateTable<ListViewState>& ListViews();

// The height of every row: the parent's answer to WM_MEASUREITEM for an owner-drawn
// view, the font's height with a little room otherwise.
int RowHeight(HWND window, ListViewState& state);
// How many whole rows the client area shows.
int RowsPerPage(HWND window, ListViewState& state);

void PaintListView(HWND window, ListViewState& state);

} // namespace handset::controls
