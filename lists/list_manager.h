// The list manager: the lists of the ListTable one at a time, chosen by name in a spin
// box, with the chosen list's members below. Opened with `selection` at -2 it is the
// compose screen's list picker instead.
#pragma once

#include <windows.h>

#include "lists/list_table.h"

// The spin box of list names (each item's data is its DistributionList's address), its
// up-down control, and the report list of the shown list's members. The editor reads
// the current list and the selected member from them.
extern HWND ListNameBox;
extern HWND ListNameUpDown;
extern HWND MemberView;
// Set when the screen becomes active: the next focus of MemberView goes on to the spin
// box.
extern LONG ListManagerActivated;

// Runs the screen modally over `owner`: IDOK after Save or Select (`selection` then
// holds the chosen list's index or -1), IDCANCEL after Close or Back.
INT_PTR OpenListManager(HWND owner);

// Rebuilds the member list from the table, sorting the shown list's members into the
// rows' order; with `refillNames` it first refills the spin box and shows its first name.
void RefreshLists(BOOL refillNames);

// Greys the Menu items that have nothing to act on.
void UpdateListMenu(HWND screen);

// The list whose name the spin box shows, or null.
struct DistributionList* SelectedList(void);
// The index in `list` (the shown list) of the member whose row is selected, or -1. Row k
// shows member k, so members that share a phone or a name are told apart.
LONG SelectedMember(const struct DistributionList* list);
