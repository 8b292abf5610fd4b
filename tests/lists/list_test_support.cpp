/*
 * Converts between the program's fixed-size list table and plain vectors that tests can compare,
 * and manages the global table for the list tests. ListsOf reads back what FillTable wrote; both
 * go by the counts, so slots beyond them may hold old text. A new table is zero-filled and
 * therefore reads as no lists.
 */
#include "list_test_support.h"

#include <windows.h>

#include <algorithm>

namespace {

// One unit is reserved for the closing zero, so a text of LIST_TEXT_SIZE units fails. The
// assertion leaves only this helper; FillTable carries on.
void CopyText(WCHAR* field, const std::u16string& text) {
    ASSERT_LT(text.size(), static_cast<size_t>(LIST_TEXT_SIZE));
    std::copy(text.begin(), text.end(), field);
    field[text.size()] = 0;
}

} // namespace

Lists ListsOf(const struct ListTable& table) {
    Lists lists;
    for (LONG i = 0; i < table.count; ++i) {
        const DistributionList& source = table.lists[i];
        List list{source.name, {}};
        for (LONG m = 0; m < source.memberCount; ++m) {
            list.members.push_back({source.members[m].name, source.members[m].phone});
        }
        lists.push_back(list);
    }
    return lists;
}

void FillTable(struct ListTable* table, const Lists& lists) {
    ASSERT_LE(lists.size(), static_cast<size_t>(MAX_LISTS));
    table->count = static_cast<LONG>(lists.size());
    for (size_t i = 0; i < lists.size(); ++i) {
        DistributionList& list = table->lists[i];
        ASSERT_LE(lists[i].members.size(), static_cast<size_t>(MAX_LIST_MEMBERS));
        CopyText(list.name, lists[i].name);
        list.memberCount = static_cast<LONG>(lists[i].members.size());
        for (size_t m = 0; m < lists[i].members.size(); ++m) {
            CopyText(list.members[m].name, lists[i].members[m].name);
            CopyText(list.members[m].phone, lists[i].members[m].phone);
        }
    }
}

void PrintTo(const List& list, std::ostream* out) {
    *out << '"' << Utf8(list.name) << '"';
    for (const Member& member : list.members) {
        *out << " [\"" << Utf8(member.name) << "\" \"" << Utf8(member.phone) << "\"]";
    }
}

void ListFileTest::SetUp() {
    ProgramFilesTest::SetUp();
    NewTable();
}

void ListFileTest::TearDown() {
    // A test may have freed the table and set the pointer to null itself; LocalFree ignores null.
    LocalFree(ListTable);
    ListTable = nullptr;
    ProgramFilesTest::TearDown();
}

void ListFileTest::NewTable() {
    LocalFree(ListTable);
    ListTable = static_cast<struct ListTable*>(LocalAlloc(LPTR, sizeof(struct ListTable)));
    ASSERT_NE(ListTable, nullptr);
}
