// The list manager's changes to the ListTable that need no editor.
#pragma once

#include "lists/list_table.h"

// The index in `ListTable` of a list in use, found by its address; -1 for none.
LONG ListIndex(const struct DistributionList* list);

// Removes the list at `index`; the later list moves down whole.
void RemoveList(LONG index);

// Removes the member at `index` of `list`; the later members move down.
void DeleteMember(struct DistributionList* list, LONG index);
