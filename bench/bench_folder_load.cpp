// Loading the Inbox as the program does (a fresh StoreSession, then ReadFolder of the
// 200 newest of 10,000 messages) against its limit: one SQL statement that returns
// the same 200 rows with the same columns from the same database. The two are
// measured in alternating rounds of one run. Under callgrind (which the benchmark
// runs itself on) it also counts the instructions of one load.
#include <sqlite3.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "callgrind.h"
#include "handset/device_root.h"
#include "handset/message_store.h"
#include "store/store_session.h"

namespace {

namespace fs = std::filesystem;
using handset::mapi::Folder;
using handset::mapi::StoredMessage;

constexpr int kMessages = 10'000;
constexpr int kRounds = 41;
constexpr int kLoadsPerRound = 10;
constexpr uint64_t kStart = 133'000'000'000'000'000ull; // early 2022, in FILETIME ticks

bool MakeDevice(const fs::path& root) {
    fs::remove_all(root);
    fs::create_directories(root);
    handset::device::SetRoot(root);
    std::string error;
    auto store = handset::mapi::MessageStore::Open(root, &error);
    if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::vector<std::pair<Folder, StoredMessage>> messages;
    for (int i = 0; i < kMessages; ++i) {
        StoredMessage message;
        // Scrambled delivery times, a few minutes apart; texts of typical lengths.
        uint64_t at = kStart + static_cast<uint64_t>((i * 7919) % kMessages) * 1'800'000'000ull;
        message.subject =
            "Message " + std::to_string(i) + ": " + std::string(20 + (i * 37) % 140, 'a' + i % 26);
        message.flags = i % 5 == 0 ? 0 : 1;
        message.sender = i % 3 == 0 ? "+1555" + std::to_string(1000000 + i)
                                    : "\"Contact " + std::to_string(i % 97) + "\" <+1555" +
                                          std::to_string(1000000 + i) + ">";
        message.deliveryTime = at;
        message.modificationTime = at;
        messages.emplace_back(Folder::Inbox, std::move(message));
    }
    if (!store->DeliverAll(messages, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

// The program's road; `table` is zero-filled by the caller, as the folder view's is.
int LoadAsTheProgram(MessageTable* table) {
    StoreSession session(FolderInbox);
    session.ReadFolder(table);
    return session.LastError() == 0 ? table->count : -1;
}

// The limit: the same rows and columns in one statement, read as UTF-16 like the table.
struct Limit {
    sqlite3* db = nullptr;
    int64_t inbox = 0;

    bool Open(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            return false;
        }
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT f.id FROM folders f JOIN stores s ON s.id = f.store_id"
                           " WHERE s.display_name = 'SMS' AND f.kind = 2164654338",
                           -1, &stmt, nullptr);
        bool found = sqlite3_step(stmt) == SQLITE_ROW;
        inbox = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return found;
    }

    int Load(MessageTable* table) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT id, subject, flags, sender, delivery_time, modification_time"
                           " FROM messages WHERE folder_id = ?1"
                           " ORDER BY delivery_time DESC, id DESC LIMIT 200",
                           -1, &stmt, nullptr);
        sqlite3_bind_int64(stmt, 1, inbox);
        int count = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            MessageRecord& record = table->records[count++];
            auto* subject = static_cast<const char16_t*>(sqlite3_column_text16(stmt, 1));
            size_t length = std::min<size_t>(sqlite3_column_bytes16(stmt, 1) / 2, 479);
            std::memcpy(record.body, subject, length * 2);
            record.flags = sqlite3_column_int(stmt, 2);
            auto* sender = static_cast<const char16_t*>(sqlite3_column_text16(stmt, 3));
            length = std::min<size_t>(sqlite3_column_bytes16(stmt, 3) / 2, 50);
            std::memcpy(record.number, sender, length * 2);
            uint64_t time = static_cast<uint64_t>(sqlite3_column_int64(stmt, 4));
            sqlite3_column_int64(stmt, 5);
            record.time.dwLowDateTime = static_cast<DWORD>(time);
            record.time.dwHighDateTime = static_cast<DWORD>(time >> 32);
        }
        sqlite3_finalize(stmt);
        table->count = count;
        return count;
    }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per load of `load`, each on a table zeroed beforehand (not timed).
template <typename Load>
double Time(Load load, std::vector<std::unique_ptr<MessageTable>>& tables) {
    for (auto& table : tables) {
        std::memset(table.get(), 0, sizeof(MessageTable));
    }
    auto start = std::chrono::steady_clock::now();
    for (auto& table : tables) {
        if (load(table.get()) != 200) {
            std::fprintf(stderr, "a load did not give 200 messages\n");
            std::exit(1);
        }
    }
    auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::micro>(elapsed).count() / tables.size();
}

// Inside callgrind: one cold and one warm load, each collected on its own.
int CountInstructions(const fs::path& root) {
    handset::device::SetRoot(root);
    auto table = std::make_unique<MessageTable>();
    CALLGRIND_TOGGLE_COLLECT;
    int cold = LoadAsTheProgram(table.get());
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("cold");
    std::memset(table.get(), 0, sizeof(MessageTable));
    CALLGRIND_TOGGLE_COLLECT;
    int warm = LoadAsTheProgram(table.get());
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("warm");
    return cold == 200 && warm == 200 ? 0 : 1;
}

// Runs this program under callgrind; the cold and warm loads' instructions.
bool RunUnderCallgrind(const fs::path& root, long long* cold, long long* warm) {
    // One profile per dump: cold, then warm.
    std::vector<long long> totals = bench::CountUnderCallgrind(
        "bench_folder_load", {"--collect-atstart=no"}, {"--count-instructions", root.string()}, 2);
    if (totals.size() != 2) {
        return false;
    }
    *cold = totals[0];
    *warm = totals[1];
    return *cold > 0 && *warm > 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--count-instructions") == 0) {
        return CountInstructions(argv[2]);
    }
    fs::path root =
        fs::temp_directory_path() / ("vantorel-bench-folder-" + std::to_string(getpid()));
    if (!MakeDevice(root)) {
        return 1;
    }
    Limit limit;
    if (!limit.Open(root / "store.db")) {
        std::fprintf(stderr, "cannot open the store for the limit\n");
        return 1;
    }
    std::vector<std::unique_ptr<MessageTable>> tables;
    for (int i = 0; i < kLoadsPerRound; ++i) {
        tables.push_back(std::make_unique<MessageTable>());
    }
    Time(LoadAsTheProgram, tables); // warm both: connection, statements, page cache
    Time([&limit](MessageTable* table) { return limit.Load(table); }, tables);
    std::vector<double> ours, best;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(Time(LoadAsTheProgram, tables));
        best.push_back(Time([&limit](MessageTable* table) { return limit.Load(table); }, tables));
    }
    sqlite3_close(limit.db);
    double program = Median(ours);
    double bound = Median(best);
    std::printf("folder_load_us=%.1f\n", program);
    std::printf("folder_load_limit_us=%.1f\n", bound);
    std::printf("folder_load_ratio=%.2f\n", program / bound);

    long long cold = 0, warm = 0;
    bool counted = RunUnderCallgrind(root, &cold, &warm);
    fs::remove_all(root);
    if (!counted) {
        std::fprintf(stderr, "callgrind could not count the load (is valgrind installed?)\n");
        return 1;
    }
    std::printf("folder_load_instructions=%lld\n", warm);
    std::printf("folder_load_cold_instructions=%lld\n", cold);
    return 0;
}
