#include "bench_device.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/shell.h"
#include "handset/clock.h"
#include "handset/contacts_store.h"
#include "handset/sim_card.h"

namespace bench {
namespace {

// Must match the program's text exactly, or StartProgram leaves the box open and then fails.
constexpr const char* kGreeting = "Successfully read SIM and Phone contacts";

} // namespace

Device::Device(const char* name) {
    std::string pattern = std::string("/tmp/") + name + ".XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back(0);
    if (mkdtemp(dir.data()) == nullptr) {
        std::fprintf(stderr, "%s: no device directory\n", name);
        return;
    }
    root_ = dir.data();
    // The program's directory, where it keeps its list and signature files.
    std::filesystem::create_directories(root_ / "fs/Program Files/Vantorel");
    handset::clock::Set(Now());
}

Device::~Device() {
    // An empty root means the directory was never made, and there is nothing to remove.
    if (!root_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
}

uint64_t Now() {
    uint64_t now = 0;
    handset::clock::ParseIso8601("2024-03-20T12:00:00Z", &now);
    return now;
}

std::string Body(int index, size_t length) {
    const std::string sentence = "Message " + std::to_string(index) +
                                 ": meet me at the station at half past six, bring both tickets! ";
    std::string body;
    // Index 0 gives a sentence of 72 characters, so a length of 160 takes three copies, 216
    // characters, cut back to 160.
    while (body.size() < length) {
        body += sentence;
    }
    body.resize(length);
    return body;
}

bool Fill(const std::filesystem::path& root, const Seed& seed) {
    constexpr uint64_t kTicksPerMinute = 600000000ULL;
    std::string error;
    auto store = handset::mapi::MessageStore::Open(root, &error);
    if (!store) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::vector<std::pair<handset::mapi::Folder, handset::mapi::StoredMessage>> messages;
    messages.reserve(static_cast<size_t>(seed.count));
    for (int i = 0; i < seed.count; ++i) {
        handset::mapi::StoredMessage message;
        message.subject = Body(i, seed.bodyLength);
        message.flags = i % 3 == 0 ? 0 : 1; // a third of them unread
        message.deliveryTime = Now() - static_cast<uint64_t>(i) * 90 * kTicksPerMinute;
        if (seed.recipients == 0) {
            message.sender = "\"Ann Example\" <+1555" + std::to_string(1000000 + i % 500) + ">";
        }
        for (int r = 0; r < seed.recipients; ++r) {
            message.recipients.push_back({"Contact " + std::to_string((i + r) % 97),
                                          "+1555" + std::to_string(2000000 + (i * 7 + r) % 10000)});
        }
        messages.emplace_back(seed.folder, std::move(message));
    }
    if (!store->DeliverAll(messages, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

bool FillPhoneBook(const std::filesystem::path& root, int simEntries, int simLocations,
                   int contacts) {
    std::string error;
    auto card = handset::sim::SimCard::Open(root, &error);
    std::vector<handset::sim::NewEntry> entries;
    for (int i = 0; i < simEntries; ++i) {
        entries.push_back(
            {i + 1, "SIM contact " + std::to_string(i), "+1555" + std::to_string(3000000 + i)});
    }
    if (!card || !card->SetLocations(simLocations, &error) || !card->StoreAll(entries, &error)) {
        std::fprintf(stderr, "the SIM card: %s\n", error.c_str());
        return false;
    }
    auto store = handset::poom::ContactStore::Open(root, &error);
    std::vector<handset::poom::StoredContact> people;
    for (int i = 0; i < contacts; ++i) {
        const std::string first = "Person" + std::to_string(i);
        people.push_back(
            {first + " Example", first, "Example", "+1555" + std::to_string(4000000 + i), "", ""});
    }
    if (!store || !store->AddAll(people, &error)) {
        std::fprintf(stderr, "the contacts: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool StartProgram(handset::Driver& driver, const char* name) {
    if (!driver.Start(WinMain)) {
        std::fprintf(stderr, "%s: the program did not start: %s\n", name, driver.Error().c_str());
        return false;
    }
    // Once idle, the phone book's loader has shown its greeting (or ended); OK closes it.
    const nlohmann::json box =
        nlohmann::json::parse(driver.Dump()).value("messagebox", nlohmann::json());
    if (box.is_object() && box.value("text", "") == kGreeting && !driver.Key("ACTION")) {
        std::fprintf(stderr, "%s: the greeting did not close: %s\n", name, driver.Error().c_str());
        return false;
    }
    if (!nlohmann::json::parse(driver.Dump())["messagebox"].is_null()) {
        std::fprintf(stderr, "%s: a box is still open after the start\n", name);
        return false;
    }
    return true;
}

long ChangedPixels(const handset::gdi::Surface& a, const handset::gdi::Surface& b) {
    // Surfaces of different sizes answer -1, which keeps them apart from 0 for identical ones.
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
        return -1;
    }
    long changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        changed += a.pixels[i] != b.pixels[i] ? 1 : 0;
    }
    return changed;
}

} // namespace bench
