// Loading the Inbox as the program does (a fresh StoreSession, then ReadFolder of the
// 200 newest of 10,000 messages) against its fastest fair limit: one SQL statement,
// prepared once on a connection opened as the store opens its own, whose 200 rows are
// made into the program's exact records inside the load. Both sides are warm; they are
// timed in alternating rounds of one run and their tables compared record by record
// (the run fails when they differ). Under callgrind (which the benchmark runs itself on)
// it also counts the instructions of one load of the Inbox, of Drafts, where every
// message has two recipients, and of the limit's load.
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
#include "common/surrogates.h"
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
        StoredMessage draft;
        draft.subject = "Draft " + std::to_string(i);
        draft.flags = 0x08;
        draft.modificationTime = at;
        draft.recipients = {
            {"Contact " + std::to_string(i % 97), "+1555" + std::to_string(2000000 + i)},
            {"Contact " + std::to_string((i + 1) % 97), "+1555" + std::to_string(3000000 + i)}};
        messages.emplace_back(Folder::Drafts, std::move(draft));
    }
    if (!store->DeliverAll(messages, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

// The program's road; `table` is zero-filled by the caller, as the folder view's is.
int LoadAsTheProgram(MessageTable* table, FolderId folder = FolderInbox) {
    StoreSession session(folder);
    session.ReadFolder(table);
    return session.LastError() == 0 ? table->count : -1;
}

// The fastest fair limit: the same rows and columns from one statement prepared once on
// a connection opened as the store opens its own, made into the program's exact records
// inside the load: texts widened as the store widens them (ASCII directly, anything else
// through SQLite's UTF-16), the body cut as the program cuts it, the sender parsed.
struct Limit {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int64_t inbox = 0;

    bool Open(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            return false;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 250);
        sqlite3_stmt* folder = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT f.id FROM folders f JOIN stores s ON s.id = f.store_id"
                           " WHERE s.display_name = 'SMS' AND f.kind = 2164654338",
                           -1, &folder, nullptr);
        bool found = sqlite3_step(folder) == SQLITE_ROW;
        inbox = sqlite3_column_int64(folder, 0);
        sqlite3_finalize(folder);
        return found &&
               sqlite3_prepare_v3(db,
                                  "SELECT subject, flags, sender, delivery_time,"
                                  " modification_time FROM messages WHERE folder_id = ?1"
                                  " ORDER BY delivery_time DESC, id DESC LIMIT 200",
                                  -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) == SQLITE_OK;
    }

    void Close() {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    // Widens column `column` into `to` (at most `capacity` - 1 units, then ended).
    void Widen(int column, WCHAR* to, size_t capacity) {
        const unsigned char* bytes = sqlite3_column_text(stmt, column);
        size_t length = static_cast<size_t>(sqlite3_column_bytes(stmt, column));
        uint64_t high = 0;
        size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            uint64_t eight;
            std::memcpy(&eight, bytes + i, 8);
            high |= eight;
        }
        for (; i < length; ++i) {
            high |= bytes[i];
        }
        if (bytes != nullptr && (high & 0x8080'8080'8080'8080ull) == 0) {
            length = std::min(length, capacity - 1);
            for (size_t i = 0; i < length; ++i) {
                to[i] = bytes[i];
            }
        } else if (bytes != nullptr) {
            const void* wide = sqlite3_column_text16(stmt, column);
            length = std::min<size_t>(static_cast<size_t>(sqlite3_column_bytes16(stmt, column)) / 2,
                                      capacity - 1);
            std::memcpy(to, wide, length * sizeof(WCHAR));
        } else {
            length = 0;
        }
        to[length] = 0;
    }

    // Into a table zero-filled by the caller, as the program's is.
    int Load(MessageTable* table) {
        sqlite3_bind_int64(stmt, 1, inbox);
        int count = 0;
        while (count < MessageCapacity && sqlite3_step(stmt) == SQLITE_ROW) {
            MessageRecord& record = table->records[count++];
            Widen(0, record.body, RecordBodyLength);
            if (IsHighSurrogate(record.body[RecordBodyLength - 2])) {
                record.body[RecordBodyLength - 2] = 0;
            }
            record.flags =
                sqlite3_column_type(stmt, 1) == SQLITE_NULL ? -1 : sqlite3_column_int(stmt, 1);
            WCHAR sender[256];
            Widen(2, sender, 256);
            ParseSender(sender, &record);
            int timeColumn = sqlite3_column_type(stmt, 3) == SQLITE_NULL ? 4 : 3;
            uint64_t time = static_cast<uint64_t>(sqlite3_column_int64(stmt, timeColumn));
            record.time.dwLowDateTime = static_cast<DWORD>(time);
            record.time.dwHighDateTime = static_cast<DWORD>(time >> 32);
        }
        sqlite3_reset(stmt);
        table->count = count;
        return count;
    }
};

// The program's table and the limit's, compared record by record.
bool Same(const MessageTable& ours, const MessageTable& best) {
    if (ours.count != MessageCapacity || best.count != ours.count) {
        std::fprintf(stderr, "the program read %d messages and the limit %d, not 200\n",
                     static_cast<int>(ours.count), static_cast<int>(best.count));
        return false;
    }
    for (int i = 0; i < ours.count; ++i) {
        const MessageRecord& a = ours.records[i];
        const MessageRecord& b = best.records[i];
        if (std::u16string_view(a.body) != std::u16string_view(b.body) || a.flags != b.flags ||
            a.time.dwLowDateTime != b.time.dwLowDateTime ||
            a.time.dwHighDateTime != b.time.dwHighDateTime ||
            std::u16string_view(a.name) != std::u16string_view(b.name) ||
            std::u16string_view(a.number) != std::u16string_view(b.number)) {
            std::fprintf(stderr, "row %d differs between the program and the limit\n", i);
            return false;
        }
    }
    return true;
}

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

// Inside callgrind: one cold and one warm load of the Inbox, then a load of Drafts, each
// collected on its own.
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
    std::memset(table.get(), 0, sizeof(MessageTable));
    CALLGRIND_TOGGLE_COLLECT;
    int drafts = LoadAsTheProgram(table.get(), FolderDrafts);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("drafts");
    // Every draft lists its two recipients.
    bool recipients = drafts == 200;
    for (int i = 0; recipients && i < drafts; ++i) {
        recipients =
            std::u16string_view(table->records[i].name).find(u';') != std::u16string_view::npos &&
            std::u16string_view(table->records[i].number).find(u';') != std::u16string_view::npos;
    }
    if (!recipients) {
        std::fprintf(stderr, "Drafts did not give 200 messages with two recipients each\n");
    }
    // The limit's warm load, on its own connection, compared with the program's.
    Limit limit;
    auto ours = std::make_unique<MessageTable>();
    auto best = std::make_unique<MessageTable>();
    bool opened = limit.Open(root / "store.db") && limit.Load(best.get()) == MessageCapacity;
    std::memset(best.get(), 0, sizeof(MessageTable));
    CALLGRIND_TOGGLE_COLLECT;
    int bound = opened ? limit.Load(best.get()) : -1;
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("limit");
    limit.Close();
    bool same = LoadAsTheProgram(ours.get()) == MessageCapacity && bound == MessageCapacity &&
                Same(*ours, *best);
    return cold == 200 && warm == 200 && recipients && same ? 0 : 1;
}

// Runs this program under callgrind; one profile per dump: cold, warm, Drafts, limit.
std::vector<long long> RunUnderCallgrind(const fs::path& root) {
    std::vector<long long> totals = bench::CountUnderCallgrind(
        "bench_folder_load", {"--collect-atstart=no"}, {"--count-instructions", root.string()}, 4);
    for (long long total : totals) {
        if (total <= 0) {
            return {};
        }
    }
    return totals.size() == 4 ? totals : std::vector<long long>{};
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
    auto program = [](MessageTable* table) { return LoadAsTheProgram(table); };
    auto fastest = [&limit](MessageTable* table) { return limit.Load(table); };
    Time(program, tables); // warm both: connection, statements, page cache
    Time(fastest, tables);
    auto compared = std::make_unique<MessageTable>();
    auto reference = std::make_unique<MessageTable>();
    if (program(compared.get()) != 200 || fastest(reference.get()) != 200 ||
        !Same(*compared, *reference)) {
        return 1;
    }
    std::vector<double> ours, best;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(Time(program, tables));
        best.push_back(Time(fastest, tables));
    }
    // Once more after the rounds: the last loads of both sides.
    std::memset(compared.get(), 0, sizeof(MessageTable));
    std::memset(reference.get(), 0, sizeof(MessageTable));
    bool same = program(compared.get()) == 200 && fastest(reference.get()) == 200 &&
                Same(*compared, *reference);
    limit.Close();
    if (!same) {
        return 1;
    }
    double ourTime = Median(ours);
    double bound = Median(best);
    std::printf("folder_load_us=%.1f\n", ourTime);
    std::printf("folder_load_limit_us=%.1f\n", bound);
    std::printf("folder_load_ratio=%.2f\n", ourTime / bound);

    std::vector<long long> totals = RunUnderCallgrind(root);
    fs::remove_all(root);
    if (totals.empty()) {
        std::fprintf(stderr, "callgrind could not count the load (is valgrind installed?)\n");
        return 1;
    }
    std::printf("folder_load_instructions=%lld\n", totals[1]);
    std::printf("folder_load_cold_instructions=%lld\n", totals[0]);
    std::printf("folder_load_recipients_instructions=%lld\n", totals[2]);
    std::printf("folder_load_limit_instructions=%lld\n", totals[3]);
    return 0;
}
