// config own-number | show: the device's own settings.
#include "arguments.h"
#include "commands.h"
#include "handset/network.h"

namespace network = handset::network;

namespace {

// Whether the device is on its network, and if not, why.
std::string Status() {
    if (!network::IsMember()) {
        return "off the network (vantorel-device network join puts it back)";
    }
    if (network::Registered()) {
        return "on the network";
    }
    std::optional<network::Entry> holder = network::Lookup(network::OwnNumber());
    if (holder && holder->state == network::Entry::State::Live) {
        return "not on the network: " + network::OwnNumber() + " belongs to " +
               holder->device.string();
    }
    return "not on the network yet (it joins when the handset starts)";
}

int OwnNumber(const std::vector<std::string>& words, const DeviceOpener& open, std::string* error) {
    Arguments args;
    if (!args.Parse(words, {}, {}, error)) {
        return kBadUsage;
    }
    if (args.Positional().size() != 1) {
        *error = "config own-number takes the NUMBER";
        return kBadUsage;
    }
    const std::string& number = args.Positional()[0];
    if (!network::IsValidNumber(network::NormalizeNumber(number))) {
        *error = "\"" + number + "\" is not a phone number (digits with an optional leading +)";
        return kBadUsage;
    }
    // The old number is not registered on the way: the new one is claimed instead.
    if (!open(false, error)) {
        return kFailed;
    }
    return network::SetOwnNumber(number, error) ? kDone : kFailed;
}

int Show(const std::vector<std::string>& words, const DeviceOpener& open, std::ostream& out,
         std::string* error) {
    if (!words.empty()) {
        *error = "config show takes no argument";
        return kBadUsage;
    }
    if (!open(true, error)) {
        return kFailed;
    }
    out << "own-number  " << network::OwnNumber() << "\n"
        << "network     " << network::Directory().string() << "\n"
        << "status      " << Status() << "\n";
    return kDone;
}

} // namespace

int ConfigCommand(const std::vector<std::string>& words, const DeviceOpener& open,
                  std::ostream& out, std::string* error) {
    if (words.empty()) {
        *error = "config needs a command: own-number or show";
        return kBadUsage;
    }
    std::vector<std::string> rest(words.begin() + 1, words.end());
    if (words[0] == "own-number") {
        return OwnNumber(rest, open, error);
    }
    if (words[0] == "show") {
        return Show(rest, open, out, error);
    }
    *error = "unknown config command " + words[0] + " (own-number, show)";
    return kBadUsage;
}
