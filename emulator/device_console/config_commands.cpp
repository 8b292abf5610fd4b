// config own-number | show: the device's own settings.
#include <nlohmann/json.hpp>

#include "commands.h"
#include "handset/network.h"
#include "handset/utf8.h"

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
    // Only a Live entry is named as the holder of the number; no entry, or one in another state,
    // falls through to the last answer.
    std::optional<network::Entry> holder = network::Lookup(network::OwnNumber());
    if (holder && holder->state == network::Entry::State::Live) {
        return "not on the network: " + network::OwnNumber() + " belongs to " +
               holder->device.string();
    }
    return "not on the network yet (it joins when the handset starts)";
}

int OwnNumber(const std::string& number, Console& console) {
    // The old number is not registered on the way: the new one is claimed instead.
    if (!console.OpenDevice(false)) {
        return kFailed;
    }
    return network::SetOwnNumber(number, &console.error) ? kDone : kFailed;
}

int Show(bool json, Console& console) {
    if (!console.OpenStore(Access::Read)) {
        return kFailed;
    }
    if (json) {
        *console.out << nlohmann::json{{"own_number", network::OwnNumber()},
                                       {"network", network::Directory().string()},
                                       {"member", network::IsMember()},
                                       {"registered", network::Registered()},
                                       {"status", Status()},
                                       {"modem", ModemJson()}}
                            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                     << "\n";
        return kDone;
    }
    *console.out << "own-number  " << network::OwnNumber() << "\n"
                 << "network     " << network::Directory().string() << "\n"
                 << "status      " << Status() << "\n";
    ShowModem(*console.out);
    return kDone;
}

} // namespace

void AddConfigCommands(vantorel::cli::CommandLine& line, Console& console) {
    CLI::App* config = line.App().add_subcommand("config", "the device's own settings");
    config->require_subcommand(1);

    auto number = std::make_shared<std::string>();
    CLI::App* own = config->add_subcommand(
        "own-number", "the device's own number (digits, an optional leading +; spaces, dashes "
                      "and brackets dropped), unique on its network");
    own->add_option("NUMBER", *number, "the number")
        ->required()
        ->check(CLI::Validator(
            [](std::string& text) {
                return network::IsValidNumber(network::NormalizeNumber(text))
                           ? std::string()
                           : "\"" + handset::utf8::Excerpt(text) +
                                 "\" is not a phone number (digits with an optional "
                                 "leading +)";
            },
            ""));
    line.OnRun(own, [number, &console] { return OwnNumber(*number, console); });

    auto json = std::make_shared<bool>(false);
    CLI::App* show = config->add_subcommand(
        "show", "the own number, the network and whether the device is on it");
    vantorel::cli::Once(show->add_flag("--json", *json, "one JSON object"));
    line.OnRun(show, [json, &console] { return Show(*json, console); });
}
