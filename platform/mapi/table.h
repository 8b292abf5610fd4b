// What every table shares: its columns, reading rows from the current position,
// and the calls' fault injection. A table kind supplies its rows.
#pragma once

#include <memory>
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
    // The current row has been made from WriteProperty; it is not asked for again.
    virtual void RowBuilt() {}
    // Orders the rows and goes back to the first.
    virtual HRESULT Sort(const SSortOrderSet& criteria) = 0;

    std::vector<ULONG> PropertyTags() const override { return columns_; }
    std::span<const IID* const> Interfaces() const override {
        static constexpr const IID* kInterfaces[] = {&IID_IMAPITable};
        return kInterfaces;
    }

    std::shared_ptr<Database> db_;

  private:
    const char* kind_;
    std::vector<ULONG> columns_;
};

} // namespace handset::mapi
