// Opening the contact picker on a full phone book of 512 SIM entries loaded in reverse
// name order, from the Insert Contact command to the painted screen: every entry lands
// at the top of the sorted list and moves through the table. Counted in instructions
// with callgrind, so the figure does not depend on the machine's load.
//
// Run normally, the program runs itself again under callgrind and prints
// picker_open_instructions=N; under valgrind it seeds a device and opens the picker.
#include <unistd.h>
#include <valgrind/callgrind.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "callgrind.h"
#include "handset/driver.h"
#include "handset/sim_card.h"
#include "phonebook/phone_book.h"
#include "resources/resource_ids.h"

namespace {

constexpr int kEntries = MAX_PHONE_BOOK_ENTRIES;

bool Seed(const std::filesystem::path& root) {
    std::string error;
    auto card = handset::sim::SimCard::Open(root, &error);
    std::vector<handset::sim::NewEntry> entries;
    for (int i = 0; i < kEntries; ++i) {
        // Location 1 holds the last name, location 512 the first.
        char name[32];
        std::snprintf(name, sizeof name, "Contact %03d", kEntries - 1 - i);
        entries.push_back({i + 1, name, "+1555" + std::to_string(1000 + i)});
    }
    if (!card || !card->SetLocations(kEntries, &error) || !card->StoreAll(entries, &error)) {
        std::fprintf(stderr, "bench_picker_open: %s\n", error.c_str());
        return false;
    }
    return true;
}

std::string Caption(handset::Driver& driver) {
    return nlohmann::json::parse(driver.Dump()).value("caption", "");
}

// The picker's rows must be the whole table, first name first, and so the table.
bool Sorted() {
    LockPhoneBook();
    bool sorted = PhoneBook != nullptr && PhoneBook->count == kEntries;
    for (int i = 1; sorted && i < kEntries; ++i) {
        sorted = std::u16string_view(PhoneBook->entries[i - 1].name) <
                 std::u16string_view(PhoneBook->entries[i].name);
    }
    UnlockPhoneBook();
    return sorted;
}

int OpenPicker() {
    char dir[] = "/tmp/bench_picker_open.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        return 1;
    }
    const std::filesystem::path root(dir);
    std::filesystem::create_directories(root / "fs/Program Files/Vantorel");
    int status = 1;
    if (Seed(root)) {
        handset::Driver driver(root);
        // The phone book's greeting, then New.
        if (driver.Start(WinMain) && driver.Key("ACTION") && driver.Key("SOFT1") &&
            Caption(driver) == "New SMS") {
            HWND compose = GetForegroundWindow();
            CALLGRIND_START_INSTRUMENTATION;
            PostMessageW(compose, WM_COMMAND, IDM_INSERT_CONTACT, 0);
            bool idle = driver.WaitIdle();
            CALLGRIND_STOP_INSTRUMENTATION;
            if (idle && Caption(driver) == "Select a Contact" && Sorted()) {
                status = 0;
            } else {
                std::fprintf(stderr, "bench_picker_open: the picker did not open sorted\n");
            }
        }
        if (status != 0 && !driver.Error().empty()) {
            std::fprintf(stderr, "bench_picker_open: %s\n", driver.Error().c_str());
        }
        driver.Finish();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
}

int RunUnderCallgrind() {
    std::vector<long long> totals =
        bench::CountUnderCallgrind("bench_picker_open", {"--instr-atstart=no"});
    if (totals.empty()) {
        return 1;
    }
    std::printf("picker_open_instructions=%lld\n", totals[0]);
    return 0;
}

} // namespace

int main() {
    return RUNNING_ON_VALGRIND ? OpenPicker() : RunUnderCallgrind();
}
