/*
 * Edits ListTable in place, keeping the entries in use packed from index 0. Removal copies later
 * entries down one slot, so a pointer to one of them then sees its successor or an unused slot.
 */
#include "lists/list_edits.h"

#include <wcrt.h>

namespace {

void CopyMember(struct ListMember* to, const struct ListMember* from) {
    wcscpy(to->name, from->name);
    wcscpy(to->phone, from->phone);
}

} // namespace

// Matches by address, so lists with equal names stay distinct.
LONG ListIndex(const struct DistributionList* list) {
    if (ListTable == NULL || list == NULL) {
        return -1;
    }
    for (LONG i = 0; i < ListTable->count; i++) {
        if (&ListTable->lists[i] == list) {
            return i;
        }
    }
    return -1;
}

// The index must be in use, as nothing checks it. With three lists and index 0, lists 1 and 2 move
// to 0 and 1.
void RemoveList(LONG index) {
    for (LONG j = index + 1; j < ListTable->count; j++) {
        struct DistributionList* to = &ListTable->lists[j - 1];
        const struct DistributionList* from = &ListTable->lists[j];
        wcscpy(to->name, from->name);
        to->memberCount = from->memberCount;
        for (LONG m = 0; m < from->memberCount; m++) {
            CopyMember(&to->members[m], &from->members[m]);
        }
    }
    ListTable->count--;
}

void DeleteMember(struct DistributionList* list, LONG index) {
    for (LONG later = index + 1; later < list->memberCount; later++) {
        CopyMember(&list->members[later - 1], &list->members[later]);
    }
    list->memberCount--;
}
