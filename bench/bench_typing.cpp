// One character typed into the text of a new message that holds 400 characters, from
// the key to the composed screen (the text field, its counter, the soft keys). Counted
// in instructions with callgrind.
//
// Run normally, the program runs itself again under callgrind and prints
// typing_instructions=N; under valgrind it opens the compose screen and types.
#include "bench_device.h"
#include "callgrind.h"

namespace {

constexpr const char* kName = "bench_typing";

int TypeOne() {
    bench::Device device(kName);
    if (!device.Ok() || !bench::Fill(device.Root(), {handset::mapi::Folder::Inbox, 20, 160, 0})) {
        return 1;
    }
    handset::Driver driver(device.Root());
    const std::string text = bench::Body(1, 400);
    int status = 1;
    // New, then down from the recipients to the text; the 400th character fills what the
    // drawing caches, and the one after it is counted.
    // One character at a time, each painted before the next: typed at once, how many of
    // them a paint gathers depends on the machine, and so do the caches the count finds.
    bool typed = bench::StartProgram(driver, kName) && driver.Key("SOFT1") && driver.Key("DOWN");
    for (size_t i = 0; typed && i < text.size(); ++i) {
        typed = driver.Type(text.substr(i, 1));
    }
    if (typed && bench::CountFrame(kName, [&] { return driver.Type("x"); })) {
        // The character must have reached the text, after the 400 before it.
        status = driver.Dump().find("\"" + text + "x\"") != std::string::npos ? 0 : 1;
        if (status != 0) {
            std::fprintf(stderr, "%s: the text does not hold the 401 characters typed\n", kName);
        }
    }
    driver.Finish();
    return status;
}

} // namespace

int main() {
    return bench::CountedMain(kName, "typing_instructions", TypeOne);
}
