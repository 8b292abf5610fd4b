// A device's binding to a phone: the path of a Gammu configuration file in its
// settings, checked against the phone when it is made.
#include <algorithm>
#include <system_error>

#include "connection.h"
#include "handset/device_root.h"
#include "handset/phone.h"
#include "handset/sim_card.h"

namespace handset::phone {
namespace {

constexpr std::string_view kModemSetting = "modem";

} // namespace

// An empty setting and an absent one both mean unbound, which is what lets Unbind work by writing
// an empty value.
std::optional<std::filesystem::path> BoundConfig() {
    std::string config = device::Setting(kModemSetting, "");
    if (config.empty()) {
        return std::nullopt;
    }
    return std::filesystem::path(config);
}

std::optional<Report> Ask(const std::filesystem::path& config, std::string* error) {
    // With the error code passed in, a missing or unreadable path gives false instead of throwing,
    // and the reason is added to the message when there is one.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(config, ec)) {
        *error = config.string() + " is not a Gammu configuration file" +
                 (ec ? ": " + ec.message() : std::string());
        return std::nullopt;
    }
    std::unique_ptr<Connection> connection = Connection::Open(config, error);
    if (!connection) {
        return std::nullopt;
    }
    return connection->Ask();
}

// Stores the path only and contacts no phone; Ask is the call that connects.
bool Bind(const std::filesystem::path& config, std::string* error) {
    std::error_code ec;
    // The setting outlives the working directory of the process, so "phone.rc" given in /home/u is
    // kept as /home/u/phone.rc.
    std::filesystem::path absolute = std::filesystem::absolute(config, ec);
    if (ec) {
        *error = config.string() + ": " + ec.message();
        return false;
    }
    if (!device::SetSetting(kModemSetting, absolute.string())) {
        *error = "cannot keep " + absolute.string() + " in the device's settings";
        return false;
    }
    return true;
}

bool Unbind(std::string* error) {
    // The key stays in settings.ini with nothing after the equals sign.
    if (!device::SetSetting(kModemSetting, "")) {
        *error = "cannot write the device's settings";
        return false;
    }
    return true;
}

std::optional<int> PullSim(std::string* error) {
    std::optional<std::filesystem::path> config = BoundConfig();
    if (!config) {
        *error = "the device is bound to no phone (vantorel-device config modem FILE)";
        return std::nullopt;
    }
    std::unique_ptr<Connection> connection = Connection::Open(*config, error);
    if (!connection) {
        return std::nullopt;
    }
    int locations = 0;
    std::optional<std::vector<sim::NewEntry>> entries = connection->SimEntries(&locations, error);
    if (!entries) {
        return std::nullopt;
    }
    // Every entry is checked before the card is opened, so one bad entry leaves the card as it
    // was.
    for (const sim::NewEntry& entry : *entries) {
        if (std::string problem = sim::EntryProblem(entry); !problem.empty()) {
            *error = "SIM location " + std::to_string(*entry.location) + ": " + problem;
            return std::nullopt;
        }
    }
    // The card takes the phone's SIM size, wide enough for every entry it read.
    for (const sim::NewEntry& entry : *entries) {
        locations = std::max(locations, *entry.location);
    }
    // With 100 reported and an entry at 120, the size becomes 120, then is capped at
    // kMaxLocations. Zero, meaning no size and no entries, takes the default.
    locations = locations > 0 ? std::min(locations, sim::kMaxLocations) : sim::kDefaultLocations;
    std::unique_ptr<sim::SimCard> card = sim::SimCard::Open(device::Root(), error);
    if (!card || !card->ReplaceAll(locations, *entries, error)) {
        return std::nullopt;
    }
    return static_cast<int>(entries->size());
}

} // namespace handset::phone
