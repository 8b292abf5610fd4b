// The contact picker on a full phone book of 512 SIM entries loaded in reverse name
// order: opening it, from the key that chooses Insert Contact in the compose screen's
// menu to the composed screen (every entry lands at the top of the sorted list and moves
// through the table), and one Down in it, from the key to the composed screen. Counted
// in instructions with callgrind, so the figures do not depend on the machine's load.
//
// Run normally, the program runs itself again under callgrind and prints
// picker_open_instructions=N and picker_down_instructions=N; under valgrind it seeds a
// device, opens the picker and moves down in it.
#include <unistd.h>
#include <valgrind/callgrind.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_device.h"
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

constexpr const char* kName = "bench_picker_open";

// The selected row of the picker's list view; -1 without one.
LRESULT SelectedContact() {
    for (HWND child = GetWindow(GetForegroundWindow(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        WCHAR name[32] = {};
        GetClassNameW(child, name, 32);
        if (std::u16string_view(name) == WC_LISTVIEWW) {
            return SendMessageW(child, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        }
    }
    return -1;
}

// Under callgrind: one profile for the opening, one for the Down.
int OpenPicker() {
    bench::Device device(kName);
    if (!device.Ok() || !Seed(device.Root())) {
        return 1;
    }
    handset::Driver driver(device.Root());
    int status = 1;
    // New, then the menu down to Insert Contact; its key is the one counted.
    if (bench::StartProgram(driver, kName) && driver.Key("SOFT1") && Caption(driver) == "New SMS" &&
        driver.Key("SOFT2") && driver.Key("DOWN") &&
        bench::CountFrame(kName, [&] { return driver.Key("ACTION"); })) {
        CALLGRIND_DUMP_STATS_AT("open");
        if (Caption(driver) != "Select a Contact" || !Sorted() || SelectedContact() != 0) {
            std::fprintf(stderr, "%s: the picker did not open sorted on its first row\n", kName);
        } else if (driver.Key("DOWN") &&
                   bench::CountFrame(kName, [&] { return driver.Key("DOWN"); })) {
            CALLGRIND_DUMP_STATS_AT("down");
            // The first Down fills what the drawing caches; the second is counted.
            status = SelectedContact() == 2 ? 0 : 1;
            if (status != 0) {
                std::fprintf(stderr, "%s: contact %ld is selected, not 2\n", kName,
                             static_cast<long>(SelectedContact()));
            }
        }
    }
    if (status != 0 && !driver.Error().empty()) {
        std::fprintf(stderr, "%s: %s\n", kName, driver.Error().c_str());
    }
    driver.Finish();
    return status;
}

int RunUnderCallgrind() {
    std::vector<long long> totals =
        bench::CountUnderCallgrind(kName, {"--instr-atstart=no"}, {}, 2);
    if (totals.size() != 2) {
        return 1;
    }
    std::printf("picker_open_instructions=%lld\n", totals[0]);
    std::printf("picker_down_instructions=%lld\n", totals[1]);
    return 0;
}

} // namespace

int main() {
    return RUNNING_ON_VALGRIND ? OpenPicker() : RunUnderCallgrind();
}
