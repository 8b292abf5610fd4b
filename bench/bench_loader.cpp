// The phone book's loader thread on a full phone: 500 SIM entries and 5,000 contacts, of
// which it keeps the first 512; and on a SIM card of 10,000 locations that holds 10
// entries, without contacts. Counted by callgrind from the thread's first instruction
// to its last, but for the greeting box it shows at the end, which waits for the user.
//
// Run normally, the program runs itself again under callgrind for each phone and prints
// loader_instructions=N and loader_sparse_card_instructions=N; under valgrind it seeds a
// device and starts the program.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "bench_device.h"
#include "callgrind.h"
#include "phonebook/phone_book.h"

namespace {

constexpr const char* kName = "bench_loader";

struct Phone {
    int simEntries;
    int simLocations;
    int contacts;
};
constexpr Phone kFull = {500, 500, 5'000};
constexpr Phone kSparseCard = {10, 10'000, 0};

// The table holds the SIM entries, then the first contacts up to 512, each with its number.
bool Loaded(const Phone& phone) {
    LockPhoneBook();
    bool loaded =
        PhoneBook != nullptr &&
        PhoneBook->count == std::min(MAX_PHONE_BOOK_ENTRIES, phone.simEntries + phone.contacts);
    for (int i = 0; loaded && i < PhoneBook->count; ++i) {
        const PhoneBookEntry& entry = PhoneBook->entries[i];
        const bool sim = i < phone.simEntries;
        loaded = entry.source == (sim ? PHONE_BOOK_SIM : PHONE_BOOK_PHONE) &&
                 std::u16string_view(entry.number).size() == 12;
    }
    UnlockPhoneBook();
    return loaded;
}

int Load(const Phone& phone) {
    bench::Device device(kName);
    if (!device.Ok() || !bench::FillPhoneBook(device.Root(), phone.simEntries, phone.simLocations,
                                              phone.contacts)) {
        return 1;
    }
    handset::Driver driver(device.Root());
    int status = bench::StartProgram(driver, kName) && Loaded(phone) ? 0 : 1;
    if (status != 0) {
        std::fprintf(stderr, "%s: the phone book is not the SIM card and the first contacts\n",
                     kName);
    }
    driver.Finish();
    return status;
}

bool Count(const char* figure, const char* phone) {
    return bench::PrintCount(figure, bench::CountUnderCallgrind(kName,
                                                                {"--collect-atstart=no",
                                                                 "--toggle-collect=LoadPhoneBook*",
                                                                 "--toggle-collect=ReportError*"},
                                                                {phone}));
}

} // namespace

int main(int argc, char** argv) {
    if (RUNNING_ON_VALGRIND) {
        return Load(argc > 1 && std::strcmp(argv[1], "sparse") == 0 ? kSparseCard : kFull);
    }
    bool full = Count("loader_instructions", "full");
    bool sparse = Count("loader_sparse_card_instructions", "sparse");
    return full && sparse ? 0 : 1;
}
