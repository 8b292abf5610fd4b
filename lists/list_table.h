// The distribution lists: the program-wide list table and its file maillist.dat.
#pragma once

#include <windows.h>

#include "common/shell.h"

#define MAX_LISTS 2
#define MAX_LIST_MEMBERS 5
// Every text field holds at most 49 characters and its terminator.
#define LIST_TEXT_SIZE 50

struct ListMember {
    WCHAR name[LIST_TEXT_SIZE];
    WCHAR phone[LIST_TEXT_SIZE];
};

struct DistributionList {
    LONG memberCount; // members 0..memberCount-1 are in use
    WCHAR name[LIST_TEXT_SIZE];
    struct ListMember members[MAX_LIST_MEMBERS];
};

// One zero-filled heap block reached through the program-wide `ListTable` pointer.
struct ListTable {
    // Hand-over between the compose screen and the list manager's picker: -2 picker
    // requested, -1 nothing chosen, 0 or 1 the chosen list. The file never touches it.
    LONG selection;
    LONG count; // lists 0..count-1 are in use
    struct DistributionList lists[MAX_LISTS];
};

static_assert(sizeof(struct ListMember) == 200);
static_assert(sizeof(struct DistributionList) == 1104);
static_assert(sizeof(struct ListTable) == 2216);

// Reads maillist.dat into `ListTable` (creating an empty file when there is none).
// 1 on success; 0 after showing "Failed to open list file!" or, for a member without
// a phone, "List name: "..." is corrupted!!!", owned by `owner`.
int LoadLists(HWND owner);

// Writes `ListTable` to maillist.dat, replacing the old file only once the new one is
// complete. Does nothing without a table or when this run's LoadLists did not succeed,
// so a failed start never overwrites the file it could not read. On any failure it
// shows "Failed to open list file!" and the old file stays as it was.
void SaveLists(HWND owner);

// Whether `text` holds nothing but spaces, tabs and line ends. A list of the file with
// such a name and no members is a blank line and is passed over; the editor takes such
// a list name as empty, so that it never makes one.
bool IsBlankListText(LPCWSTR text);

// The one way a text enters the table (the file reader and the editor both use it):
// copies at most 49 characters of `source` into the LIST_TEXT_SIZE field `field`,
// terminated. A "|" separates members in the file, so each one is stored as U+00A6
// (broken bar), which looks the same and reads back as it was; a newline, which would
// end the line, is stored as a space. A cut never keeps half of a surrogate pair.
void StoreListText(LPWSTR field, LPCWSTR source);
