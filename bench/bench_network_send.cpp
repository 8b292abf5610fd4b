// Send of a new message to three handsets of the network, from the Send key to the
// composed screen: the message is delivered into each recipient's store and the Sent
// copy kept. Counted in instructions with callgrind: the first Send of the run, which
// opens the recipients' stores, and a second one to the same handsets.
//
// Run normally, the program runs itself again under callgrind and prints
// network_send_first_instructions=N and network_send_instructions=N; under valgrind it
// makes the four handsets and sends twice.
#include <cstdlib>

#include "bench_device.h"
#include "callgrind.h"
#include "handset/device_root.h"
#include "handset/network.h"

namespace {

constexpr const char* kName = "bench_network_send";
constexpr const char* kText = "See you all at the station at half past six";
const char* const kRecipients[] = {"+15550200", "+15550300", "+15550400"};

// Makes the device root the current one and registers it on the network as `number`.
bool Join(const std::filesystem::path& root, const char* number) {
    std::string error;
    if (!handset::device::SetRoot(root) || !handset::network::SetOwnNumber(number, &error) ||
        !handset::network::Join(&error)) {
        std::fprintf(stderr, "%s: %s cannot join the network: %s\n", kName, number, error.c_str());
        return false;
    }
    return true;
}

// Each recipient's Inbox holds the message `count` times, from the sender.
bool Delivered(const std::vector<std::unique_ptr<bench::Device>>& recipients, size_t count) {
    for (const auto& device : recipients) {
        std::string error;
        auto store = handset::mapi::MessageStore::Open(device->Root(), &error);
        auto inbox = store ? store->List(handset::mapi::Folder::Inbox, &error) : std::nullopt;
        if (!inbox || inbox->size() != count || (*inbox)[0].subject != kText ||
            (*inbox)[0].sender.value_or("").find(handset::network::kDefaultOwnNumber) ==
                std::string::npos) {
            std::fprintf(stderr, "%s: a recipient did not get the message %zu time(s) %s\n", kName,
                         count, error.c_str());
            return false;
        }
    }
    return true;
}

int Send() {
    bench::Device data(kName);
    if (!data.Ok() || setenv("XDG_DATA_HOME", data.Root().c_str(), 1) != 0) {
        return 1;
    }
    std::vector<std::unique_ptr<bench::Device>> recipients;
    for (const char* number : kRecipients) {
        recipients.push_back(std::make_unique<bench::Device>(kName));
        if (!recipients.back()->Ok() || !bench::Fill(recipients.back()->Root(), {}) ||
            !Join(recipients.back()->Root(), number)) {
            return 1;
        }
    }
    bench::Device sender(kName);
    if (!sender.Ok() || !bench::Fill(sender.Root(), {handset::mapi::Folder::Inbox, 20, 160, 0}) ||
        !Join(sender.Root(), handset::network::kDefaultOwnNumber.data())) {
        return 1;
    }
    const std::string to =
        std::string(kRecipients[0]) + ";" + kRecipients[1] + ";" + kRecipients[2];
    handset::Driver driver(sender.Root());
    bool sent = bench::StartProgram(driver, kName);
    // Twice: New, the numbers, down to the text, the text; Send is the key counted.
    for (size_t send = 1; sent && send <= 2; ++send) {
        sent = driver.Key("SOFT1") && driver.Type(to) && driver.Key("DOWN") && driver.Type(kText) &&
               bench::CountFrame(kName, [&] { return driver.Key("SOFT1"); }) &&
               Delivered(recipients, send);
        CALLGRIND_DUMP_STATS;
    }
    int status = sent ? 0 : 1;
    driver.Finish();
    return status;
}

} // namespace

int main() {
    if (RUNNING_ON_VALGRIND) {
        return Send();
    }
    std::vector<long long> totals =
        bench::CountUnderCallgrind(kName, {"--instr-atstart=no"}, {}, 2);
    if (totals.size() != 2) {
        return 1;
    }
    std::printf("network_send_first_instructions=%lld\n", totals[0]);
    std::printf("network_send_instructions=%lld\n", totals[1]);
    return 0;
}
