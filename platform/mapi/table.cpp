/*
 * Checks the arguments of the table calls and reads rows forward, leaving the rows themselves to
 * the table kind. Both reading paths call Advance, then BuildCurrentRow, then RowBuilt for each
 * row under the database mutex, and build the row set after letting it go. Each row's values sit
 * in a buffer of their own, which passes to the caller with the set or is freed here on failure.
 */
#include "table.h"

#include "buffers.h"
#include "fault.h"

namespace handset::mapi {

HRESULT Table::SetColumns(LPSPropTagArray columns, ULONG flags) {
    if (HRESULT fault = FaultResult("IMAPITable::SetColumns", kind_); FAILED(fault)) {
        return fault;
    }
    if (flags != 0) {
        return MAPI_E_UNKNOWN_FLAGS;
    }
    return TagsOf(columns, &columns_);
}

HRESULT Table::SortTable(LPSSortOrderSet sortCriteria, ULONG flags) {
    if (HRESULT fault = FaultResult("IMAPITable::SortTable", kind_); FAILED(fault)) {
        return fault;
    }
    if (sortCriteria == nullptr) {
        return MAPI_E_INVALID_PARAMETER;
    }
    if (flags != 0) {
        return MAPI_E_UNKNOWN_FLAGS;
    }
    // Grouping rows into categories is refused here for every table kind, so a Sort override sees
    // plain sort orders only.
    if (sortCriteria->cCategories != 0) {
        return MAPI_E_TOO_COMPLEX;
    }
    std::lock_guard guard(db_->Mutex());
    return Sort(*sortCriteria);
}

HRESULT Table::QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) {
    if (rows == nullptr) {
        return MAPI_E_INVALID_PARAMETER;
    }
    *rows = nullptr;
    if (HRESULT fault = FaultResult("IMAPITable::QueryRows", kind_); FAILED(fault)) {
        return fault;
    }
    if (rowCount <= 0) {
        return MAPI_E_INVALID_PARAMETER; // reading backwards is not offered
    }
    if (flags != 0) {
        return MAPI_E_NO_SUPPORT;
    }
    // The cast cannot wrap, since counts of zero or less were turned away above.
    return rowCount == 1 ? QueryOneRow(rows) : QueryManyRows(static_cast<size_t>(rowCount), rows);
}

// Rows are read one at a time nearly always (QueryOneRow); a few are kept here without an
// allocation.
HRESULT Table::QueryManyRows(size_t rowCount, LPSRowSet* rows) {
    constexpr size_t kKept = 4;
    SRow kept[kKept];
    std::vector<SRow> more;
    size_t count = 0;
    // Hides where a row lives: with four kept, index 3 is kept[3] and index 5 is more[1].
    auto rowAt = [&](size_t i) -> SRow& { return i < kKept ? kept[i] : more[i - kKept]; };
    // Frees exactly the rows counted so far, which is why `count` goes up only after a row has
    // been stored.
    auto freeRead = [&] {
        for (size_t i = 0; i < count; ++i) {
            FreeBuffer(rowAt(i).lpProps);
        }
    };
    {
        std::lock_guard guard(db_->Mutex());
        while (count < rowCount) {
            bool atRow = false;
            HRESULT hr = Advance(&atRow);
            // Running out of rows is no error: asking for 10 with 3 left returns 3, and asking
            // again returns an empty set with S_OK.
            if (SUCCEEDED(hr) && !atRow) {
                break;
            }
            SRow row{};
            if (SUCCEEDED(hr)) {
                hr = BuildCurrentRow(&row);
            }
            // Catches a failure of either Advance or BuildCurrentRow; the rows read before it are
            // dropped, not returned in part.
            if (FAILED(hr)) {
                freeRead();
                return hr;
            }
            RowBuilt();
            if (count < kKept) {
                kept[count] = row;
            } else {
                more.push_back(row);
            }
            ++count;
        }
    }
    auto* set = static_cast<LPSRowSet>(AllocateBuffer(CbNewSRowSet(count)));
    if (set == nullptr) {
        freeRead();
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    set->cRows = static_cast<ULONG>(count);
    for (size_t i = 0; i < count; ++i) {
        // Copies the row's pointer, not its values, so ownership moves into the set and the rows
        // must not be freed after this.
        set->aRow[i] = rowAt(i);
    }
    *rows = set;
    return S_OK;
}

// One row, or none at the end: the road of every folder read, row by row.
HRESULT Table::QueryOneRow(LPSRowSet* rows) {
    SRow row{};
    bool atRow = false;
    {
        std::lock_guard guard(db_->Mutex());
        if (HRESULT hr = Advance(&atRow); FAILED(hr)) {
            return hr;
        }
        if (atRow) {
            if (HRESULT hr = BuildCurrentRow(&row); FAILED(hr)) {
                return hr;
            }
            RowBuilt();
        }
    }
    auto* set = static_cast<LPSRowSet>(AllocateBuffer(CbNewSRowSet(atRow ? 1 : 0)));
    if (set == nullptr) {
        // At the end of the table no row was built, so there is nothing to free.
        if (atRow) {
            FreeBuffer(row.lpProps);
        }
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    if (atRow) {
        set->cRows = 1;
        set->aRow[0] = row;
    }
    *rows = set;
    return S_OK;
}

} // namespace handset::mapi
