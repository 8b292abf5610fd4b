// Tables whose few rows are read up front: the message stores, a message's recipients.
#include "objects.h"
#include "table.h"

namespace handset::mapi {
namespace {

// A row is a list of tagged cells, so rows of one table may hold different properties.
class MemoryTable final : public HeldRowsTable {
  public:
    MemoryTable(std::shared_ptr<Database> db, const char* kind, std::vector<ULONG> columns,
                std::vector<MemoryRow> rows)
        : HeldRowsTable(std::move(db), kind, std::move(columns)), rows_(std::move(rows)) {}

  protected:
    size_t RowCount() const override { return rows_.size(); }

    bool WriteProperty(ULONG tag, PropWriter& writer, SPropValue& value) const override {
        // The first cell with the tag wins. Current() must be below RowCount(), as the index is
        // not checked here.
        for (const Cell& cell : rows_[Current()]) {
            if (cell.tag != tag) {
                continue;
            }
            if (auto* number = std::get_if<LONG>(&cell.value)) {
                writer.Long(value, tag, *number);
            } else if (auto* text = std::get_if<std::u16string>(&cell.value)) {
                writer.String(value, tag, *text);
            } else if (auto* bytes = std::get_if<std::vector<BYTE>>(&cell.value)) {
                writer.Binary(value, tag, bytes->data(), bytes->size());
            } else {
                // Reached only when the three types above did not match, so the cell must hold a
                // uint64_t; std::get throws otherwise. A new cell type needs its own branch before
                // this one.
                writer.Time(value, tag, std::get<uint64_t>(cell.value));
            }
            return true;
        }
        // The row has no such cell, which differs from a cell with an empty value.
        return false;
    }

  private:
    std::vector<MemoryRow> rows_;
};

} // namespace

IMAPITable* NewMemoryTable(std::shared_ptr<Database> db, const char* kind,
                           std::vector<ULONG> columns, std::vector<MemoryRow> rows) {
    return new MemoryTable(std::move(db), kind, std::move(columns), std::move(rows));
}

} // namespace handset::mapi
