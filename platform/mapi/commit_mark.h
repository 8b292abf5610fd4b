// Whether anything was committed to a database in WAL mode, seen without a transaction.
// The log's index, which every connection of every process shares, begins with a header
// that each commit rewrites (its change counter, the log's last frame, the checksums); a
// writer publishes it before its commit returns. Reading it costs no lock and no system
// call, where a read transaction costs three.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>

namespace handset::mapi {

// The first copy of the index's header (48 bytes), as the last commit left it.
struct CommitMark {
    uint32_t words[12];
    bool operator==(const CommitMark&) const = default;
};

class CommitWatch {
  public:
    // The header of `db`'s main file as now published. Empty while it cannot be seen: the
    // file not in WAL mode, its index not made yet, or being rebuilt. Call with the
    // connection not in use elsewhere, always with the same `db`.
    std::optional<CommitMark> Look(sqlite3* db);

  private:
    bool Bind(sqlite3* db);

    const volatile uint32_t* header_ = nullptr;
    bool checked_ = false; // the journal mode has been asked for
    bool wal_ = false;
};

} // namespace handset::mapi
