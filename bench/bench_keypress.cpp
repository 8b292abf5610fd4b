// One DOWN key press in a full Inbox (200 messages with 255-character bodies), from the
// key to the composed 176 x 220 screen (caption, list, soft keys): every visible item is
// drawn again and measures its preview one prefix at a time. Counted in instructions
// with callgrind, so the figure does not depend on the machine's load.
//
// Run normally, the program runs itself again under callgrind and prints
// keypress_instructions=N; under valgrind it seeds a device and presses the key.
#include <windows.h>

#include <commctrl.h>

#include "common/shell.h"
#include "bench_device.h"
#include "callgrind.h"

namespace {

constexpr const char* kName = "bench_keypress";

int PressDown() {
    bench::Device device(kName);
    if (!device.Ok() || !bench::Fill(device.Root(), {handset::mapi::Folder::Inbox, 200, 255, 0})) {
        return 1;
    }
    handset::Driver driver(device.Root());
    int status = 1;
    // The first press fills what the drawing caches; the second is the one counted.
    if (bench::StartProgram(driver, kName) && driver.Key("DOWN") &&
        bench::CountFrame(kName, [&] { return driver.Key("DOWN"); })) {
        // The press must have moved the selection.
        LRESULT selected =
            SendMessageW(MessageList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        status = selected == 2 ? 0 : 1;
        if (selected != 2) {
            std::fprintf(stderr, "%s: item %ld is selected, not 2\n", kName,
                         static_cast<long>(selected));
        }
    }
    driver.Finish();
    return status;
}

} // namespace

int main() {
    return bench::CountedMain(kName, "keypress_instructions", PressDown);
}
