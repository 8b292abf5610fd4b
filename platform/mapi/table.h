// What every table shares: its columns, reading rows from the current position,
// and the calls' fault injection. A table kind supplies its rows.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "database.h"
#include "object.h"
#include "props.h"

namespace handset::mapi {

class Table : public Object<IMAPITable>, protected PropertySource {
  public:
    Table(std::shared_ptr<Database> db, const char* kind, std::vector<ULONG> columns)
        : db_(std::move(db)), kind_(kind), columns_(std::move(columns)) {}

    HRESULT SetColumns(LPSPropTagArray columns, ULONG flags) override;
    HRESULT SortTable(LPSSortOrderSet sortCriteria, ULONG flags) override;
    HRESULT QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) override;

  protected:
    // Moves to the next row (whose properties WriteProperty then gives); false at the
    // end. Called with the database mutex held.
    virtual HRESULT Advance(bool* atRow) = 0;
    // The current row made from WriteProperty in the columns' order.
    virtual HRESULT BuildCurrentRow(SRow* row) { return BuildRow(*this, columns_, row); }
    // The current row has been made; it is not asked for again.
    virtual void RowBuilt() {}
    const std::vector<ULONG>& Columns() const { return columns_; }
    // Orders the rows and goes back to the first.
    virtual HRESULT Sort(const SSortOrderSet& criteria) = 0;

    std::vector<ULONG> PropertyTags() const override { return columns_; }
    std::span<const IID* const> Interfaces() const override {
        static constexpr const IID* kInterfaces[] = {&IID_IMAPITable};
        return kInterfaces;
    }

    std::shared_ptr<Database> db_;

  private:
    HRESULT QueryOneRow(LPSRowSet* rows);
    HRESULT QueryManyRows(size_t rowCount, LPSRowSet* rows);

    std::string_view kind_;
    std::vector<ULONG> columns_;
};

// A table of rows held in memory, read in the order they are held (no sort order is
// taken). The kind says how many there are and writes the properties of `Current()`.
class HeldRowsTable : public Table {
  public:
    using Table::Table;

  protected:
    virtual size_t RowCount() const = 0;
    size_t Current() const { return current_; }

    HRESULT Advance(bool* atRow) override {
        *atRow = next_ < RowCount();
        if (*atRow) {
            current_ = next_++;
        }
        return S_OK;
    }

    HRESULT Sort(const SSortOrderSet& criteria) override {
        if (criteria.cSorts != 0) {
            return MAPI_E_TOO_COMPLEX; // kept in the order the store gives
        }
        next_ = 0;
        return S_OK;
    }

  private:
    size_t next_ = 0;
    size_t current_ = 0;
};

} // namespace handset::mapi
