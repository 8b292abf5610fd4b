// The list table as plain values, so that tests can state tables as data.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "lists/list_table.h"
#include "program_files_test.h"

struct Member {
    std::u16string name;
    std::u16string phone;
    bool operator==(const Member&) const = default;
};

struct List {
    std::u16string name;
    std::vector<Member> members;
    bool operator==(const List&) const = default;
};

using Lists = std::vector<List>;

// The lists in use in `table`.
Lists ListsOf(const struct ListTable& table);

// Puts `lists` into `table` (at most 2 lists of 5 members, texts of at most 49).
void FillTable(struct ListTable* table, const Lists& lists);

void PrintTo(const List& list, std::ostream* out);

// A fresh device with a fresh zero-filled `ListTable`.
class ListFileTest : public ProgramFilesTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Frees the table and allocates a zero-filled one, as a new run would.
    void NewTable();
};
