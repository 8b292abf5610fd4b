// vantorel-device: the device console. It works on a device root directly.
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "contacts_import.h"
#include "handset/device_root.h"
#include "handset/network.h"

namespace {

constexpr const char* kUsage =
    R"(usage: vantorel-device [--device DIR] [--network DIR] [--demo] COMMAND ...

Works on a handset's device root: the default one (the same as vantorel's) or DIR.
A new default device is filled with the demonstration handset; a new DIR only with --demo.
A new device joins its network: the default one ($XDG_DATA_HOME/vantorel/network) or the
--network DIR, which the device remembers from then on.

  sms receive --from ADDRESS [--name NAME] [--at ISO8601-UTC] TEXT
                               an incoming SMS into the Inbox, unread
  sms import FILE.jsonl        one message a line, all lines or none:
                               {"folder": "inbox"|"drafts"|"outbox"|"sent"|"deleted",
                                "subject", "flags", "sender", "delivery_time",
                                "modification_time", "recipients": [{"name", "address"}]}
  sms list [--folder F] [--json]
                               the messages of a folder (default inbox), newest first
  store add-store NAME [--before-sms]
                               another message store, last or just before "SMS"
  config own-number NUMBER     the device's own number (digits, an optional leading +;
                               spaces, dashes and brackets dropped), unique on its network
  config show                  the own number, the network and whether the device is on it
  network list                 the numbers of the network and their devices, and the
                               deliveries of this device still pending
  network join                 puts the device (back) on its network
  network leave                takes the device off its network
  sim list [--json]            the SIM card's entries by location
  sim store [--at LOC] NAME NUMBER
                               an entry at LOC, or in the first free location
  sim delete LOC               empties a location
  sim import FILE              entries of a vCard file (.vcf: the name and the mobile,
                               else home, else work number of each card) or of a CSV
                               file (name,number a line; a header may name the columns
                               name, number, location), all or none
  sim clear                    empties the card
                               A handset running on the device is told of each change.
  contacts list [--json]       the phone's contacts, in the order they were added
  contacts add --name N [--first F --last L] [--mobile M] [--home H] [--work W]
                               one more contact (N is the name the handset shows)
  contacts import FILE.vcf     every card of a vCard file (2.1, 3.0, 4.0) or none:
                               FN (else N) is the name; a number goes by its type to
                               mobile (cell), home or work, one without to the first
                               of them still free; faxes and pagers are left out

Errors are one line on stderr; the status is 1 when a command fails, 2 for bad usage.
)";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    std::optional<std::filesystem::path> device;
    std::optional<std::filesystem::path> network;
    bool demo = false;
    size_t i = 0;
    for (; i < words.size() && words[i].compare(0, 2, "--") == 0; ++i) {
        if (words[i] == "--help") {
            std::cout << kUsage;
            return kDone;
        }
        if (words[i] == "--demo") {
            demo = true;
        } else if (words[i] == "--device" && i + 1 < words.size()) {
            device = words[++i];
        } else if (words[i] == "--network" && i + 1 < words.size() && !words[i + 1].empty()) {
            network = words[++i];
        } else {
            std::cerr << "vantorel-device: "
                      << (words[i] == "--device" || words[i] == "--network"
                              ? words[i] + " needs a directory"
                              : "unknown option " + words[i])
                      << " (see --help)\n";
            return kBadUsage;
        }
    }
    if (i == words.size()) {
        std::cerr << "vantorel-device: no command given (see --help)\n";
        return kBadUsage;
    }
    std::string command = words[i];
    std::vector<std::string> rest(words.begin() + static_cast<long>(i) + 1, words.end());

    // The default device gets the demonstration handset when it is made.
    std::filesystem::path root = device ? *device : handset::device::DefaultRoot();
    bool populate = demo || !device;
    auto makeDevice = [&](std::string* error) {
        // A root whose fs/ or run/ is a link, or another user's, is no device of this user.
        std::string why;
        if (!handset::device::SetRoot(root, &why)) {
            *error = "cannot make the device " + root.string() + ": " + why;
            return false;
        }
        return true;
    };
    auto prepare = [&](bool join, std::string* error) {
        if (!makeDevice(error)) {
            return std::unique_ptr<handset::mapi::MessageStore>();
        }
        auto store = handset::mapi::OpenDeviceStore(root, populate, error);
        if (!store || (network && !handset::network::UseDirectory(*network, error))) {
            return std::unique_ptr<handset::mapi::MessageStore>();
        }
        // A device joins when it is made or given its network; one that cannot runs alone.
        std::string why;
        if (join && (store->Created() || network) && !handset::network::Join(&why)) {
            std::cerr << "vantorel-device: warning: not on the network: " << why << "\n";
        }
        return store;
    };
    StoreOpener open = [&](std::string* error) { return prepare(true, error); };
    DeviceOpener openDevice = [&](bool join, std::string* error) {
        return prepare(join, error) != nullptr;
    };
    ContactsOpener openContacts = [&](std::string* error) {
        std::unique_ptr<handset::poom::ContactStore> contacts;
        if (makeDevice(error)) {
            contacts = handset::poom::ContactStore::Open(root, error);
        }
        if (contacts && populate && contacts->Created() &&
            !PopulateDemoContacts(*contacts, error)) {
            contacts.reset();
        }
        return contacts;
    };

    CardOpener openCard = [&](std::string* error) {
        std::unique_ptr<handset::sim::SimCard> card;
        if (makeDevice(error)) {
            card = handset::sim::SimCard::Open(root, error);
        }
        if (card && populate && card->Created() && !card->PopulateDemo(error)) {
            card.reset();
        }
        return card;
    };

    std::string error;
    int status;
    if (command == "sms") {
        status = SmsCommand(rest, open, std::cout, &error);
    } else if (command == "store") {
        status = StoreCommand(rest, open, std::cout, &error);
    } else if (command == "config") {
        status = ConfigCommand(rest, openDevice, std::cout, &error);
    } else if (command == "network") {
        status = NetworkCommand(rest, openDevice, std::cout, &error);
    } else if (command == "sim") {
        status = SimCommand(rest, openCard, std::cout, &error);
    } else if (command == "contacts") {
        status = ContactsCommand(rest, openContacts, std::cout, &error);
    } else {
        error = "unknown command " + command + " (sms, store, config, network, sim, contacts; see --help)";
        status = kBadUsage;
    }
    if (status != kDone) {
        std::cerr << "vantorel-device: " << error << "\n";
    }
    return status;
}
