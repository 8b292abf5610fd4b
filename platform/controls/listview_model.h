// The contents of a report-style list view: columns, rows with their texts and states,
// and the scroll position. No drawing and no messages: the window procedure drives it.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "row_texts.h"

namespace handset::controls {

struct ListColumn {
    int width = 0;
    int format = 0;
    std::u16string caption;
};

struct ListRow {
    RowTexts texts; // [0] the item text, then the subitems
    UINT state = 0; // LVIS_SELECTED | LVIS_FOCUSED
    LPARAM param = 0;
};

class ListViewModel {
  public:
    explicit ListViewModel(bool sorted, bool singleSelection)
        : sorted_(sorted), singleSelection_(singleSelection) {}

    // Columns. Inserting at a position moves that column and the later ones right.
    int InsertColumn(int position, ListColumn column);
    bool SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const; // 0 for no such column
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    int RowWidth() const; // all columns side by side
    const std::vector<ListColumn>& Columns() const { return columns_; }

    // Rows. A sorted view places the row by its text and answers where it landed.
    int InsertRow(int position, std::u16string_view text, LPARAM param);
    bool DeleteRow(int row);
    void DeleteAllRows();
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const ListRow& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
    bool HasRow(int row) const { return row >= 0 && row < RowCount(); }

    // Texts: subitem 0 is the item text; subitems beyond the columns do not exist.
    bool SetText(int row, int subitem, std::u16string_view text);
    std::u16string_view Text(int row, int subitem) const;

    // States. Row -1 means every row. With single selection, selecting a row deselects
    // the others; only one row is ever focused.
    bool SetState(int row, UINT state, UINT mask);
    UINT State(int row) const;
    // The first row after `start` (-1: from the first row) that has every state in `flags`.
    int NextRow(int start, UINT flags) const;
    // Counts every change of a selected or focused state, so a caller can tell
    // whether someone moved the selection while it looked away.
    unsigned StateChanges() const { return stateChanges_; }

    // Scrolling, in whole rows; `perPage` is how many rows the view shows.
    int TopRow() const { return top_; }
    void ScrollTo(int top, int perPage);
    void EnsureVisible(int row, int perPage);

  private:
    void SetRowState(ListRow& row, UINT state, UINT mask);
    // Keeps count of the rows that hold each state, so that a search for one stops at once
    // when none does: `change` for each of LVIS_SELECTED and LVIS_FOCUSED in `state`.
    void CountRowsWith(UINT state, int change);
    int RowsWith(UINT state) const; // for each of the two in `state`, summed

    bool sorted_;
    bool singleSelection_;
    std::vector<ListColumn> columns_;
    // A deque: a sorted list filled in falling order inserts every row at the front.
    std::deque<ListRow> rows_;
    bool lastAtFront_ = false; // the last row inserted went in before the others
    unsigned stateChanges_ = 0;
    int selectedRows_ = 0;
    int focusedRows_ = 0;
    int top_ = 0;
};

} // namespace handset::controls
