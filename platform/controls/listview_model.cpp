/*
 * Keeps the columns and rows of a list view and the index of the top row, without any drawing.
 * Changes to selection and focus bits go through SetRowState, which keeps the counts of selected
 * and focused rows in step; deletion adjusts them too. NextRow and SetState rely on these counts
 * to stop early. The change counter rises with each change of a row's bits and when rows holding
 * some are deleted, so a caller can tell by comparing whether anything happened.
 */
#include "listview_model.h"

#include <commctrl.h>

#include <algorithm>
#include <bit>

#include "collate.h"

namespace handset::controls {

int ListViewModel::InsertColumn(int position, ListColumn column) {
    // Out-of-range positions go to the nearest end.
    position = std::clamp(position, 0, ColumnCount());
    columns_.insert(columns_.begin() + position, std::move(column));
    // Texts already set for the later columns move with them.
    for (ListRow& row : rows_) {
        row.texts.InsertEmpty(position);
    }
    return position;
}

bool ListViewModel::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= ColumnCount()) {
        return false;
    }
    columns_[static_cast<size_t>(column)].width = width;
    return true;
}

int ListViewModel::ColumnWidth(int column) const {
    if (column < 0 || column >= ColumnCount()) {
        return 0;
    }
    return columns_[static_cast<size_t>(column)].width;
}

int ListViewModel::RowWidth() const {
    int width = 0;
    for (const ListColumn& column : columns_) {
        width += column.width;
    }
    return width;
}

int ListViewModel::InsertRow(int position, std::u16string_view text, LPARAM param) {
    if (sorted_) {
        // A sorted view ignores the requested position. The place is found from the first-column
        // texts before the new row is added.
        position = SortedPosition(
            RowCount(), text, [this](int i) { return Text(i, 0); }, lastAtFront_);
    } else {
        position = std::clamp(position, 0, RowCount());
    }
    // Notes whether the row went in ahead of existing ones, which is handed to the next sorted
    // search.
    lastAtFront_ = position == 0 && RowCount() > 0;
    ListRow& row = *rows_.emplace(rows_.begin() + position);
    row.texts.Set(0, text);
    row.param = param;
    return position;
}

bool ListViewModel::DeleteRow(int row) {
    if (!HasRow(row)) {
        return false;
    }
    if (UINT state = rows_[static_cast<size_t>(row)].state; state != 0) {
        // Must come before the erase, while the row's bits are still known; a stale count would
        // mislead NextRow and SetState.
        CountRowsWith(state, -1);
        ++stateChanges_;
    }
    rows_.erase(rows_.begin() + row);
    return true;
}

void ListViewModel::DeleteAllRows() {
    if (selectedRows_ > 0 || focusedRows_ > 0) {
        ++stateChanges_;
    }
    selectedRows_ = 0;
    focusedRows_ = 0;
    rows_.clear();
    top_ = 0;
}

bool ListViewModel::SetText(int row, int subitem, std::u16string_view text) {
    // Subitem 0 is accepted even when there are no columns yet.
    if (!HasRow(row) || subitem < 0 || (subitem > 0 && subitem >= ColumnCount())) {
        return false;
    }
    rows_[static_cast<size_t>(row)].texts.Set(subitem, text);
    return true;
}

std::u16string_view ListViewModel::Text(int row, int subitem) const {
    if (!HasRow(row)) {
        return {};
    }
    return rows_[static_cast<size_t>(row)].texts.Get(subitem);
}

void ListViewModel::CountRowsWith(UINT state, int change) {
    if (state & LVIS_SELECTED) {
        selectedRows_ += change;
    }
    if (state & LVIS_FOCUSED) {
        focusedRows_ += change;
    }
}

// A row with both bits counts twice when both are asked for, which matches the popcount in
// SetState.
int ListViewModel::RowsWith(UINT state) const {
    return (state & LVIS_SELECTED ? selectedRows_ : 0) + (state & LVIS_FOCUSED ? focusedRows_ : 0);
}

void ListViewModel::SetRowState(ListRow& row, UINT state, UINT mask) {
    mask &= LVIS_SELECTED | LVIS_FOCUSED;
    UINT changed = (row.state & ~mask) | (state & mask);
    if (changed != row.state) {
        // Bits gained and bits lost are counted apart: going from selected to focused adds one
        // focused row and takes off one selected.
        CountRowsWith(changed & ~row.state, 1);
        CountRowsWith(row.state & ~changed, -1);
        row.state = changed;
        ++stateChanges_;
    }
}

bool ListViewModel::SetState(int row, UINT state, UINT mask) {
    if (row == -1) {
        for (ListRow& each : rows_) {
            SetRowState(each, state, mask);
        }
        // Only one row can hold the focus or, in a single-selection view, the selection.
        UINT single = LVIS_FOCUSED | (singleSelection_ ? LVIS_SELECTED : 0);
        // Every row has just received the bits, so they are taken away again from all but row 0.
        if (UINT kept = state & mask & single; kept != 0) {
            for (size_t i = 1; i < rows_.size(); ++i) {
                SetRowState(rows_[i], 0, kept);
            }
        }
        return true;
    }
    if (!HasRow(row)) {
        return false;
    }
    // Holds only bits being set; clearing a bit leaves the other rows alone.
    UINT exclusive = state & mask & (LVIS_FOCUSED | (singleSelection_ ? LVIS_SELECTED : 0));
    if (exclusive != 0) {
        // Only as far as the last other row holding one of them.
        const int own =
            static_cast<int>(std::popcount(rows_[static_cast<size_t>(row)].state & exclusive));
        // If the row already holds the selection, the count is 1 and so is its own share, and no
        // row is visited.
        for (int i = 0; i < RowCount() && RowsWith(exclusive) > own; ++i) {
            if (i != row) {
                SetRowState(rows_[static_cast<size_t>(i)], 0, exclusive);
            }
        }
    }
    SetRowState(rows_[static_cast<size_t>(row)], state, mask);
    return true;
}

UINT ListViewModel::State(int row) const {
    return HasRow(row) ? rows_[static_cast<size_t>(row)].state : 0;
}

int ListViewModel::NextRow(int start, UINT flags) const {
    // Spares the scan when no row can match. A start of -1 begins at row 0, and a row must have
    // all the flags.
    if ((flags & LVIS_SELECTED && selectedRows_ == 0) ||
        (flags & LVIS_FOCUSED && focusedRows_ == 0)) {
        return -1;
    }
    for (int i = std::max(start + 1, 0); i < RowCount(); ++i) {
        if ((rows_[static_cast<size_t>(i)].state & flags) == flags) {
            return i;
        }
    }
    return -1;
}

void ListViewModel::ScrollTo(int top, int perPage) {
    // Keeps the last page full: 10 rows at 4 per page allow a top row of at most 6.
    int last = std::max(0, RowCount() - std::max(perPage, 1));
    top_ = std::clamp(top, 0, last);
}

void ListViewModel::EnsureVisible(int row, int perPage) {
    if (!HasRow(row)) {
        return;
    }
    perPage = std::max(perPage, 1);
    if (row < top_) {
        ScrollTo(row, perPage);
    } else if (row >= top_ + perPage) {
        // Puts the row at the bottom of the page: row 9 at 4 per page gives top row 6.
        ScrollTo(row - perPage + 1, perPage);
    }
}

} // namespace handset::controls
