/*
 * Readies the emulated device at startup. PrepareDevice sets the root before anything else, makes
 * the program's directory on it, then opens the message store and the SIM card, stopping at the
 * first failure with a full message in `error`. JoinNetwork reads that root for its hint, so it
 * belongs after PrepareDevice; its failure yields only a warning.
 */
#include "device_setup.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/stat.h>

#include "contacts_import.h"
#include "handset/contacts_store.h"
#include "handset/device_root.h"
#include "handset/message_store.h"
#include "handset/network.h"
#include "handset/network_delivery.h"
#include "handset/sim_card.h"

namespace vantorel {
namespace {

// The program keeps its files beside its executable, so the directory that
// GetModuleFileNameW names must exist on the device.
bool InstallProgramDirectory(std::string* error) {
    WCHAR module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::u16string_view path(module, length);
    const size_t slash = path.find_last_of(u'\\');
    // A path such as "\Apps\x.exe" is cut at index 5 to "\Apps". Without a backslash, or when the
    // call failed and the length is 0, the directory is empty.
    auto directory = handset::device::MapPath(path.substr(0, slash == path.npos ? 0 : slash));
    if (length == 0 || !directory) {
        *error = "the program's directory has no place on the device";
        return false;
    }
    // Made for the user alone, as everything of the device.
    std::filesystem::path made;
    // mkdir makes one level at a time, so each prefix is tried in turn; EEXIST means that the
    // level is already there.
    for (const std::filesystem::path& part : *directory) {
        made /= part;
        if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = made.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    std::error_code ec;
    // EEXIST is also what mkdir answers for a plain file, so the end result is checked. The
    // error_code form reports failure without throwing.
    if (!std::filesystem::is_directory(*directory, ec)) {
        *error = directory->string() + " is not a directory";
        return false;
    }
    return true;
}

} // namespace

bool PrepareDevice(const std::filesystem::path& root, bool demo, std::string* error) {
    std::string why;
    if (!handset::device::SetRoot(root, &why)) {
        *error = "cannot make the device root " + root.string() + ": " + why;
        return false;
    }
    if (!InstallProgramDirectory(error)) {
        return false;
    }
    auto store = handset::mapi::MessageStore::Open(root, &why);
    if (!store) {
        *error = "cannot open the message store of " + root.string() + ": " + why;
        return false;
    }
    // Demonstration data goes only into stores that report themselves as created, so a later start
    // does not add it to a handset already in use.
    if (demo && store->Created()) {
        if (!store->PopulateDemo(&why)) {
            *error = "cannot fill the demonstration handset: " + why;
            return false;
        }
        auto contacts = handset::poom::ContactStore::Open(root, &why);
        if (!contacts || (contacts->Created() && !PopulateDemoContacts(*contacts, &why))) {
            *error = "cannot fill the demonstration contacts: " + why;
            return false;
        }
    }
    auto card = handset::sim::SimCard::Open(root, &why);
    if (!card) {
        *error = "cannot open the SIM card of " + root.string() + ": " + why;
        return false;
    }
    if (demo && card->Created() && !card->PopulateDemo(&why)) {
        *error = "cannot fill the demonstration SIM card: " + why;
        return false;
    }
    return true;
}

bool JoinNetwork(const std::optional<std::filesystem::path>& network, std::string* warning) {
    std::string why;
    if (!handset::network::JoinOnStart(network, &why)) {
        *warning = "not on the network: " + why;
        // When the own number's entry is live, the warning also tells the user how to choose
        // another number.
        std::optional<handset::network::Entry> holder =
            handset::network::Lookup(handset::network::OwnNumber());
        if (holder && holder->state == handset::network::Entry::State::Live) {
            *warning += "; give this handset a number of its own: vantorel-device --device " +
                        handset::device::Root().string() + " config own-number NUMBER";
        }
        return false;
    }
    // Reached only after a successful join; a handset that failed to join leaves pending
    // deliveries alone.
    handset::mapi::RetryPendingDeliveries();
    return true;
}

} // namespace vantorel
