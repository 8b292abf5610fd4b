// network list | join | leave: the devices of the device's network.
#include "commands.h"
#include "handset/message_store.h"
#include "handset/network.h"

namespace network = handset::network;

namespace {

int List(const DeviceOpener& open, std::ostream& out, std::string* error) {
    if (!open(true, error)) {
        return kFailed;
    }
    auto entries = network::Entries(error);
    if (!entries) {
        return kFailed;
    }
    out << "network " << network::Directory().string() << "\n";
    for (const network::Entry& entry : *entries) {
        out << entry.number << "  " << entry.device.string();
        if (entry.state == network::Entry::State::Live && network::IsMember() &&
            network::IsCurrentDevice(entry.device)) {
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

int NetworkCommand(const std::vector<std::string>& words, const DeviceOpener& open,
                   std::ostream& out, std::string* error) {
    static const char* const kCommands = "list, join, leave";
    if (words.empty()) {
        *error = std::string("network needs a command: ") + kCommands;
        return kBadUsage;
    }
    if (words[0] != "list" && words[0] != "join" && words[0] != "leave") {
        *error = "unknown network command " + words[0] + " (" + kCommands + ")";
        return kBadUsage;
    }
    if (words.size() != 1) {
        *error = "network " + words[0] + " takes no argument";
        return kBadUsage;
    }
    if (words[0] == "list") {
        return List(open, out, error);
    }
    if (words[0] == "join") {
        return open(false, error) && network::Join(error) ? kDone : kFailed;
    }
    return open(false, error) && network::Leave(error) ? kDone : kFailed;
}
