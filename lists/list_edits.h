// The list manager's changes to the ListTable that need no editor.
#pragma once

#include "lists/list_table.h"

// The index in `ListTable` of a list in use, found by its address; -1 for none.
LONG ListIndex(const struct DistributionList* list);

// Removes the list at `index`; the later list moves down whole.
void RemoveList(LONG index);

// Removes the first member of `list` whose phone is exactly `phone`; 0 when none is.
int DeleteMemberByPhone(struct DistributionList* list, LPCWSTR phone);
