// network list | join | leave: the devices of the device's network.
#include "commands.h"
#include "handset/message_store.h"
#include "handset/network.h"

namespace network = handset::network;

namespace {

int List(Console& console) {
    // The network functions below are given no device, so the device has to be opened before any
    // of them is called. The listing passes true where join and leave pass false.
    if (!console.OpenDevice(true)) {
        return kFailed;
    }
    auto entries = network::Entries(&console.error);
    if (!entries) {
        return kFailed;
    }
    std::ostream& out = *console.out;
    out << "network " << network::Directory().string() << "\n";
    for (const network::Entry& entry : *entries) {
        out << entry.number << "  " << entry.device.string();
        // The mark needs all three: a live entry, a device that is a member now, and an entry that
        // is this device. After a leave, no line is marked.
        if (entry.state == network::Entry::State::Live && network::IsMember() &&
            network::IsCurrentDevice(entry.device)) {
            out << "  this device";
        } else if (entry.state == network::Entry::State::Gone) {
            // Gone and ignored entries stay in the list with their reason, so that a number
            // missing from the network can be explained.
            out << "  gone: " << entry.why;
        } else if (entry.state == network::Entry::State::Ignored) {
            out << "  ignored: " << entry.why;
        }
        out << "\n";
    }
    // Deliveries still waiting follow the entries, each with its recipient, the time it was
    // submitted and why it has not arrived.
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
    line.OnRun(list, [&console] { return List(console); });
    CLI::App* join = command->add_subcommand("join", "put the device (back) on its network");
    line.OnRun(join, [&console] {
        // The && keeps Join from running when the device could not be opened; either failure gives
        // kFailed. Leave below works the same way.
        return console.OpenDevice(false) && network::Join(&console.error) ? kDone : kFailed;
    });
    CLI::App* leave = command->add_subcommand("leave", "take the device off its network");
    line.OnRun(leave, [&console] {
        return console.OpenDevice(false) && network::Leave(&console.error) ? kDone : kFailed;
    });
}
