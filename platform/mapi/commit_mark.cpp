#include "commit_mark.h"

#include <atomic>
#include <cstring>

namespace handset::mapi {
namespace {

constexpr int kIndexRegionSize = 32 * 1024; // SQLite's region of the log's index
constexpr size_t kInitByte = 12;            // the header's "initialised" flag

} // namespace

bool CommitWatch::Bind(sqlite3* db) {
    if (!checked_) {
        // Mapping the index of a file not in WAL mode would make one.
        sqlite3_stmt* mode = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA main.journal_mode", -1, &mode, nullptr) == SQLITE_OK &&
            sqlite3_step(mode) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(mode, 0);
            wal_ = name != nullptr && std::strcmp(reinterpret_cast<const char*>(name), "wal") == 0;
            checked_ = true;
        }
        sqlite3_finalize(mode);
        if (!checked_) {
            return false;
        }
    }
    if (!wal_) {
        return false;
    }
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr || file->pMethods->iVersion < 2 ||
        file->pMethods->xShmMap == nullptr) {
        return false;
    }
    // The first region, never extending the file: the connection mapped it with its
    // first transaction in WAL mode and keeps it mapped while it stays open.
    volatile void* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, kIndexRegionSize, 0, &region) != SQLITE_OK ||
        region == nullptr) {
        return false;
    }
    header_ = static_cast<const volatile uint32_t*>(region);
    return true;
}

std::optional<CommitMark> CommitWatch::Look(sqlite3* db) {
    if (header_ == nullptr && ((checked_ && !wal_) || !Bind(db))) {
        return std::nullopt;
    }
    CommitMark mark;
    for (size_t i = 0; i < std::size(mark.words); ++i) {
        mark.words[i] = __atomic_load_n(&header_[i], __ATOMIC_RELAXED);
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    unsigned char bytes[sizeof(mark.words)];
    std::memcpy(bytes, mark.words, sizeof(bytes));
    if (bytes[kInitByte] == 0) {
        return std::nullopt; // the index is being rebuilt
    }
    return mark;
}

} // namespace handset::mapi
