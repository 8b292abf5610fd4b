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
    std::vector<SRow> read;
    auto freeRead = [&read] {
        for (SRow& row : read) {
            FreeBuffer(row.lpProps);
        }
    };
    {
        std::lock_guard guard(db_->Mutex());
        while (read.size() < static_cast<size_t>(rowCount)) {
            bool atRow = false;
            HRESULT hr = Advance(&atRow);
            if (SUCCEEDED(hr) && !atRow) {
                break;
            }
            SRow row{};
            if (SUCCEEDED(hr)) {
                hr = BuildRow(*this, columns_, &row);
            }
            if (FAILED(hr)) {
                freeRead();
                return hr;
            }
            read.push_back(row);
        }
    }
    auto* set = static_cast<LPSRowSet>(AllocateBuffer(CbNewSRowSet(read.size())));
    if (set == nullptr) {
        freeRead();
        return MAPI_E_NOT_ENOUGH_MEMORY;
    }
    set->cRows = static_cast<ULONG>(read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        set->aRow[i] = read[i];
    }
    *rows = set;
    return S_OK;
}

} // namespace handset::mapi
