// network list | join | leave: the devices of the device's network.
#include <nlohmann/json.hpp>

#include "commands.h"
#include "handset/message_store.h"
#include "handset/network.h"

namespace network = handset::network;

namespace {

// The default covers Ignored and would also name a state added later "ignored", so a new state
// needs its own case here and a branch in List.
const char* StateName(network::Entry::State state) {
    switch (state) {
    case network::Entry::State::Live: return "live";
    case network::Entry::State::Gone: return "gone";
    default: return "ignored";
    }
}

// All three conditions count. An entry that is gone or ignored is not this device even when its
// directory is the current one, so List shows the reason for it instead of "this device".
bool IsThisDevice(const network::Entry& entry) {
    return entry.state == network::Entry::State::Live && network::IsMember() &&
           network::IsCurrentDevice(entry.device);
}

// One object: the network, its entries and this device's pending deliveries.
void ListJson(const std::vector<network::Entry>& entries, std::ostream& out) {
    // Made as an array explicitly: a default json value is null, so an empty network would
    // otherwise print null instead of []. The same holds for the pending list below.
    nlohmann::json list = nlohmann::json::array();
    for (const network::Entry& entry : entries) {
        list.push_back({{"number", entry.number},
                        {"device", entry.device.string()},
                        {"state", StateName(entry.state)},
                        {"why", entry.why},
                        {"this_device", IsThisDevice(entry)}});
    }
    nlohmann::json pending = nlohmann::json::array();
    for (const network::PendingDelivery& delivery : network::Pending()) {
        pending.push_back({{"to", delivery.to},
                           {"sent", handset::mapi::FormatIso8601(delivery.submitted)},
                           {"why", delivery.why}});
    }
    // Printed on one line. Paths and reasons may hold bytes that are not valid UTF-8; dump would
    // throw on them by default, and here it writes replacement characters.
    out << nlohmann::json{{"network", network::Directory().string()},
                          {"entries", std::move(list)},
                          {"pending", std::move(pending)}}
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
        << "\n";
}

// Fetches the entries before it writes anything, so a failure leaves stdout empty. The opened
// store is only tested, not used by name. Pending() is given no place for an error, so trouble
// with the deliveries cannot fail the command.
int List(bool json, Console& console) {
    if (!console.OpenStore(Access::Read)) {
        return kFailed;
    }
    auto entries = network::Entries(&console.error);
    if (!entries) {
        return kFailed;
    }
    std::ostream& out = *console.out;
    if (json) {
        ListJson(*entries, out);
        return kDone;
    }
    out << "network " << network::Directory().string() << "\n";
    for (const network::Entry& entry : *entries) {
        out << entry.number << "  " << entry.device.string();
        // A live entry of another device matches none of the three branches and gets no remark:
        // its line ends after the directory.
        if (IsThisDevice(entry)) {
            out << "  this device";
        } else if (entry.state == network::Entry::State::Gone) {
            out << "  gone: " << entry.why;
        } else if (entry.state == network::Entry::State::Ignored) {
            out << "  ignored: " << entry.why;
        }
        out << "\n";
    }
    for (const network::PendingDelivery& delivery : network::Pending()) {
        out << "pending  to " << delivery.to << "  sent "
            << handset::mapi::FormatIso8601(delivery.submitted) << "  " << delivery.why << "\n";
    }
    return kDone;
}

} // namespace

void AddNetworkCommands(vantorel::cli::CommandLine& line, Console& console) {
    CLI::App* command = line.App().add_subcommand("network", "the devices of the device's network");
    command->require_subcommand(1);
    CLI::App* list = command->add_subcommand(
        "list", "the numbers of the network and their devices, and the deliveries of this "
                "device still pending");
    // Shared with the handler, which runs long after this function has returned and its locals are
    // gone.
    auto json = std::make_shared<bool>(false);
    vantorel::cli::Once(list->add_flag("--json", *json, "one JSON object"));
    line.OnRun(list, [json, &console] { return List(*json, console); });
    CLI::App* join = command->add_subcommand("join", "put the device (back) on its network");
    line.OnRun(join, [&console] {
        // && binds tighter than ?:, so the status is kDone only when the device opened and Join
        // succeeded; when OpenDevice fails, Join is not called. The leave command works the same
        // way.
        return console.OpenDevice(false) && network::Join(&console.error) ? kDone : kFailed;
    });
    CLI::App* leave = command->add_subcommand("leave", "take the device off its network");
    line.OnRun(leave, [&console] {
        return console.OpenDevice(false) && network::Leave(&console.error) ? kDone : kFailed;
    });
}
