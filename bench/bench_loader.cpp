// The phone book's loader thread on a full phone: 500 SIM entries and 5,000 contacts, of
// which it keeps the first 512. Counted by callgrind from the thread's first instruction
// to its last, but for the greeting box it shows at the end, which waits for the user.
//
// Run normally, the program runs itself again under callgrind and prints
// loader_instructions=N; under valgrind it seeds a device and starts the program.
#include <string_view>

#include "bench_device.h"
#include "callgrind.h"
#include "phonebook/phone_book.h"

namespace {

constexpr const char* kName = "bench_loader";
constexpr int kSimEntries = 500;
constexpr int kContacts = 5'000;

// The table holds the 500 SIM entries, then the first 12 contacts, each with its number.
bool Loaded() {
    LockPhoneBook();
    bool loaded = PhoneBook != nullptr && PhoneBook->count == MAX_PHONE_BOOK_ENTRIES;
    for (int i = 0; loaded && i < PhoneBook->count; ++i) {
        const PhoneBookEntry& entry = PhoneBook->entries[i];
        const bool sim = i < kSimEntries;
        loaded = entry.source == (sim ? PHONE_BOOK_SIM : PHONE_BOOK_PHONE) &&
                 std::u16string_view(entry.number).size() == 12;
    }
    UnlockPhoneBook();
    return loaded;
}

int Load() {
    bench::Device device(kName);
    if (!device.Ok() || !bench::FillPhoneBook(device.Root(), kSimEntries, kSimEntries, kContacts)) {
        return 1;
    }
    handset::Driver driver(device.Root());
    int status = bench::StartProgram(driver, kName) && Loaded() ? 0 : 1;
    if (status != 0) {
        std::fprintf(stderr, "%s: the phone book is not the SIM card and the first contacts\n",
                     kName);
    }
    driver.Finish();
    return status;
}

} // namespace

int main() {
    if (RUNNING_ON_VALGRIND) {
        return Load();
    }
    return bench::PrintCount("loader_instructions",
                             bench::CountUnderCallgrind(kName, {"--collect-atstart=no",
                                                                "--toggle-collect=LoadPhoneBook*",
                                                                "--toggle-collect=ReportError*"}))
               ? 0
               : 1;
}
