// Opening a message that mixes scripts in the read view, from the ACTION key to the
// composed screen: a 160-character text of Latin, Greek, Cyrillic, Arabic, Hebrew,
// Devanagari, Thai, CJK and emoji (a family sequence, a flag, a skin tone) is laid out
// in the read view's field, shaped, set in each line's direction and drawn, and its
// list item is drawn again behind it. Counted in
// instructions with callgrind, so the figure does not depend on the machine's load.
//
// Run normally, the program runs itself again under callgrind and prints
// draw_mixed_instructions=N; under valgrind it seeds a device and opens the message.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "bench_device.h"
#include "callgrind.h"
#include "common/shell.h"

namespace {

constexpr const char* kName = "bench_draw_mixed";

// 160 units (UTF-16) of mixed text.
const char* const kText =
    "Hi \xCE\x9C\xCE\xB1\xCF\x81\xCE\xAF\xCE\xB1, \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1"
    "\x82! \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83 \xD7\xA9\xD7\x9C\xD7\x95"
    "\xD7\x9D \xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xE0"
    "\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5 \xE4\xBD\xA0\xE5"
    "\xA5\xBD \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 \xF0"
    "\x9F\x87\xA9\xF0\x9F\x87\xAA see you at the station at six, \xD8\xA5\xD9\x86 \xD8\xB4"
    "\xD8\xA7\xD8\xA1 \xD8\xA7\xD9\x84\xD9\x84\xD9\x87, \xE0\xA4\xA7\xE0\xA4\xA8\xE0\xA5\x8D"
    "\xE0\xA4\xAF\xE0\xA4\xB5\xE0\xA4\xBE\xE0\xA4\xA6 and bring the tickets \xF0\x9F\x91\x8D"
    "\xF0\x9F\x8F\xBD ok? \xD0\x94\xD0\xB0, bye now :)";

// The words of the text in the other order: the same glyphs, other lines and runs.
std::string Reversed(const std::string& text) {
    std::string reversed;
    size_t end = text.size();
    while (end > 0) {
        size_t start = text.rfind(' ', end - 1);
        start = start == std::string::npos ? 0 : start + 1;
        if (!reversed.empty()) {
            reversed += ' ';
        }
        reversed += text.substr(start, end - start);
        end = start > 0 ? start - 1 : 0;
    }
    return reversed;
}

int OpenMessage() {
    bench::Device device(kName);
    if (!device.Ok()) {
        return 1;
    }
    std::string error;
    auto store = handset::mapi::MessageStore::Open(device.Root(), &error);
    // The newest message, opened first, has the same words in the other order: it
    // renders the glyphs (drawn once per process), but its lines and its runs of one
    // script are others, so the counted message is shaped anew but for a run that
    // recurs whole (a word alone between two other scripts).
    std::vector<std::pair<handset::mapi::Folder, handset::mapi::StoredMessage>> messages;
    for (const std::string& text : {Reversed(kText), std::string(kText)}) {
        handset::mapi::StoredMessage message;
        message.subject = text;
        message.flags = 1;
        message.deliveryTime = bench::Now() - 600000000ULL * (messages.size() + 1);
        message.sender = "\"Ann Example\" <+15551000000>";
        messages.emplace_back(handset::mapi::Folder::Inbox, message);
    }
    if (!store || !store->DeliverAll(messages, &error)) {
        std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
        return 1;
    }
    store.reset();
    handset::Driver driver(device.Root());
    int status = 1;
    // Its Back soft key closes it, and DOWN goes to the counted message.
    if (bench::StartProgram(driver, kName) && driver.Key("ACTION") && driver.Key("SOFT2") &&
        driver.Key("DOWN") && bench::CountFrame(kName, [&] { return driver.Key("ACTION"); })) {
        status = 0;
    }
    driver.Finish();
    return status;
}

} // namespace

int main() {
    return bench::CountedMain(kName, "draw_mixed_instructions", OpenMessage);
}
