// Menu > Folders > Drafts with 10,000 messages in every folder (each draft with two
// recipients), from the key that chooses Drafts to the composed screen: the folder read
// (its 200 newest), the list filled and painted, the caption. Counted in instructions
// with callgrind.
//
// Run normally, the program runs itself again under callgrind and prints
// folder_switch_instructions=N; under valgrind it seeds the device and switches.
#include <windows.h>

#include <commctrl.h>

#include "common/shell.h"
#include "bench_device.h"
#include "callgrind.h"
#include "handset/menu_walk.h"

namespace {

constexpr const char* kName = "bench_folder_switch";
constexpr int kPerFolder = 10'000;

int SwitchToDrafts() {
    using handset::mapi::Folder;
    bench::Device device(kName);
    if (!device.Ok()) {
        return 1;
    }
    for (Folder folder :
         {Folder::Inbox, Folder::Drafts, Folder::Outbox, Folder::SentItems, Folder::DeletedItems}) {
        if (!bench::Fill(device.Root(),
                         {folder, kPerFolder, 160, folder == Folder::Inbox ? 0 : 2})) {
            return 1;
        }
    }
    handset::Driver driver(device.Root());
    if (!bench::StartProgram(driver, kName)) {
        return 1;
    }
    int status = 1;
    // Up to the last key, as a person walks the menu; the last one is counted.
    handset::shell::MenuWalk walk =
        handset::shell::WalkMenu(GetForegroundWindow(), u"Menu/Folders/Drafts");
    bool walked = walk.ok && !walk.keys.empty();
    for (size_t i = 0; walked && i + 1 < walk.keys.size(); ++i) {
        walked = driver.KeyCode(walk.keys[i]);
    }
    if (!walked) {
        std::fprintf(stderr, "%s: cannot walk to Drafts: %s\n", kName, walk.error.c_str());
    } else if (bench::CountFrame(kName, [&] { return driver.KeyCode(walk.keys.back()); })) {
        // The list must hold the 200 newest drafts, under the Drafts caption.
        LRESULT count = SendMessageW(MessageList, LVM_GETITEMCOUNT, 0, 0);
        bool drafts = driver.Dump().find("\"caption\":\"SMS: Drafts\"") != std::string::npos;
        status = count == 200 && drafts ? 0 : 1;
        if (status != 0) {
            std::fprintf(stderr, "%s: %ld items listed%s\n", kName, static_cast<long>(count),
                         drafts ? "" : ", and the caption is not Drafts'");
        }
    }
    driver.Finish();
    return status;
}

} // namespace

int main() {
    return bench::CountedMain(kName, "folder_switch_instructions", SwitchToDrafts);
}
