// The list and member editor: the one screen where the texts of the lists are typed.
// The list manager sets `EditorMode` and opens it; it works on the list and the member
// row selected there, and stays open after each Save until Close.
#pragma once

#include <windows.h>

#include "lists/list_table.h"

enum {
    EditorAddList = 0,
    EditorAddMember = 1,
    EditorEditListName = 2,
    EditorEditMember = 3,
};

// What the editor opens for; it turns from EditorAddList to EditorAddMember itself once
// a list was added.
extern LONG EditorMode;
// The list that adding and editing members and renaming work on, or null.
extern struct DistributionList* CurrentList;
// The member that editing changes, or null.
extern struct ListMember* EditedMember;
extern HWND ListNameField;
extern HWND MemberNameField;
extern HWND MemberPhoneField;

// Runs the editor modally over `owner`; it always ends with IDCANCEL.
INT_PTR OpenListEditor(HWND owner);
