// One DOWN key press in an Inbox of 200 messages with 255-character bodies, from the key
// to the repainted list: every visible item is drawn again and measures its preview one
// prefix at a time. Counted in instructions with callgrind, so the figure does not
// depend on the machine's load.
//
// Run normally, the program runs itself again under callgrind and prints
// keypress_instructions=N; under valgrind it seeds a device and presses the key.
#include <unistd.h>
#include <valgrind/callgrind.h>
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell.h"
#include "callgrind.h"
#include "handset/clock.h"
#include "handset/driver.h"
#include "handset/message_store.h"

namespace {

constexpr int kMessages = 200;
constexpr uint64_t kTicksPerMinute = 600000000ULL;

std::string Body(int index) {
    const std::string sentence = "Message " + std::to_string(index) +
                                 ": meet me at the station at half past six, bring both tickets! ";
    std::string body;
    while (body.size() < 255) {
        body += sentence;
    }
    body.resize(255);
    return body;
}

bool Seed(const std::filesystem::path& root, uint64_t now) {
    std::string error;
    auto store = handset::mapi::MessageStore::Open(root, &error);
    if (!store) {
        std::fprintf(stderr, "bench_keypress: %s\n", error.c_str());
        return false;
    }
    for (int i = 0; i < kMessages; ++i) {
        handset::mapi::StoredMessage message;
        message.subject = Body(i);
        message.sender = "\"Ann Example\" <+15550100>";
        message.flags = i % 3 == 0 ? 0 : 1; // a third of them unread
        message.deliveryTime = now - static_cast<uint64_t>(i) * 90 * kTicksPerMinute;
        if (!store->Deliver(handset::mapi::Folder::Inbox, message, &error)) {
            std::fprintf(stderr, "bench_keypress: %s\n", error.c_str());
            return false;
        }
    }
    return true;
}

int PressDown() {
    char dir[] = "/tmp/bench_keypress.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        return 1;
    }
    const std::filesystem::path root(dir);
    uint64_t now = 0;
    handset::clock::ParseIso8601("2024-03-20T12:00:00Z", &now);
    handset::clock::Set(now);
    int status = 1;
    // The program's directory, where it keeps its list and signature files.
    std::filesystem::create_directories(root / "fs/Program Files/Vantorel");
    if (Seed(root, now)) {
        handset::Driver driver(root);
        // OK closes the phone book's greeting. The first press fills what the drawing
        // caches; the second is the one counted.
        if (driver.Start(WinMain) && driver.Key("ACTION") && driver.Key("DOWN")) {
            CALLGRIND_START_INSTRUMENTATION;
            bool pressed = driver.Key("DOWN");
            CALLGRIND_STOP_INSTRUMENTATION;
            // The press must have moved the selection, or nothing was repainted.
            LRESULT selected =
                SendMessageW(MessageList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
            status = pressed && selected == 2 ? 0 : 1;
            if (pressed && selected != 2) {
                std::fprintf(stderr, "bench_keypress: item %ld is selected, not 2\n",
                             static_cast<long>(selected));
            }
        }
        if (status != 0 && !driver.Error().empty()) {
            std::fprintf(stderr, "bench_keypress: %s\n", driver.Error().c_str());
        }
        driver.Finish();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
}

int RunUnderCallgrind() {
    std::vector<long long> totals = bench::CountUnderCallgrind("bench_keypress", {"--instr-atstart=no"});
    if (totals.empty()) {
        return 1;
    }
    std::printf("keypress_instructions=%lld\n", totals[0]);
    return 0;
}

} // namespace

int main() {
    return RUNNING_ON_VALGRIND ? PressDown() : RunUnderCallgrind();
}
