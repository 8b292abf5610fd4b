// A start as a person waits for it: the headless emulator's process, from its first
// instruction (the dynamic loader included) to the first composed frame of the Inbox,
// on an empty store, on a store of 10,000 messages, and on that store with a full phone book.
// Counted by callgrind, which writes a profile when the screen's composition first returns
// (--dump-after); that composition is the script's screenshot, whose file must show the screen, and
// the dump after it must show the Inbox (under the phone book's greeting).
//
// The starts share a cache directory of their own (XDG_CACHE_HOME), where the platform
// keeps what it finds once per machine (the font files): the first start on an empty
// store fills it and is printed as cold_start_uncached_instructions; the figures counted
// after it are the starts a person makes every day, cold_start_instructions (empty store)
// and cold_start_10000_instructions; cold_start_full_instructions adds a full phone:
// 250 SIM entries and 5,000 contacts, which the phone book's loader reads meanwhile.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bench_device.h"
#include "callgrind.h"

namespace {

constexpr const char* kName = "bench_cold_start";

bool CountStart(int messages, const char* figure, int simEntries = 0, int contacts = 0) {
    bench::Device device(kName);
    if (!device.Ok() ||
        (messages > 0 &&
         !bench::Fill(device.Root(), {handset::mapi::Folder::Inbox, messages, 160, 0})) ||
        ((simEntries > 0 || contacts > 0) &&
         !bench::FillPhoneBook(device.Root(), simEntries, simEntries, contacts))) {
        return false;
    }
    const std::filesystem::path script = device.Root() / "start.script";
    const std::filesystem::path png = device.Root() / "start.png";
    const std::filesystem::path out = device.Root() / "start.out";
    // The phone book's greeting is up over the Inbox by then; OK closes it before Exit.
    std::ofstream(script) << "screenshot " << png.string()
                          << "\ndump\nkey ACTION\nmenu Menu/Exit\n";
    std::vector<long long> totals = bench::CountProgramUnderCallgrind(
        kName, VANTOREL_EXECUTABLE, {"--dump-after=handset::screen::Compose()"},
        {"--headless", "--device", device.Root().string(), "--network",
         (device.Root() / "network").string(), "--script", script.string()},
        1, 0, out.string());
    handset::gdi::Surface shot;
    if (!handset::gdi::ReadPng(png.string(), &shot) || shot.width != handset::screen::kWidth ||
        shot.height != handset::screen::kHeight) {
        std::fprintf(stderr, "%s: no screenshot of the start\n", kName);
        return false;
    }
    std::stringstream dump;
    dump << std::ifstream(out).rdbuf();
    if (dump.str().find("\"caption\":\"SMS: Inbox\"") == std::string::npos) {
        std::fprintf(stderr, "%s: the first frame is not the Inbox:\n%s\n", kName,
                     dump.str().c_str());
        return false;
    }
    return bench::PrintCount(figure, totals);
}

} // namespace

int main() {
    bench::Device cache("bench_cold_start_cache");
    if (!cache.Ok() || setenv("XDG_CACHE_HOME", cache.Root().c_str(), 1) != 0) {
        return 1;
    }
    bool uncached = CountStart(0, "cold_start_uncached_instructions");
    bool empty = CountStart(0, "cold_start_instructions");
    bool full = CountStart(10'000, "cold_start_10000_instructions");
    bool phoneBook = CountStart(10'000, "cold_start_full_instructions", 250, 5'000);
    return uncached && empty && full && phoneBook ? 0 : 1;
}
