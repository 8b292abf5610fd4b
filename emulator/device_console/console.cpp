#include <system_error>

#include "commands.h"
#include "contacts_import.h"
#include "handset/device_root.h"
#include "handset/network.h"

std::filesystem::path Console::Root() const {
    return device ? std::filesystem::absolute(*device) : handset::device::DefaultRoot();
}

bool Console::Prepare(Access access) {
    const std::filesystem::path root = Root();
    std::error_code ec;
    if (access == Access::Read && !std::filesystem::is_directory(root, ec)) {
        error = "no device at " + root.string() + " (nothing to read)";
        return false;
    }
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(root, ec));
    // A root whose fs/ or run/ is a link, or another user's, is no device of this user.
    std::string why;
    if (!handset::device::SetRoot(root, &why)) {
        error = (access == Access::Read ? "cannot use the device " : "cannot make the device ") +
                root.string() + ": " + why;
        return false;
    }
    made_ = made_ || !existed;
    return true;
}

void Console::DiscardMadeDevice() {
    if (!made_) {
        return;
    }
    std::string ignored;
    handset::network::Leave(&ignored);
    std::error_code ec;
    std::filesystem::remove_all(Root(), ec);
}

std::unique_ptr<handset::mapi::MessageStore> Console::OpenStore(Access access, bool join) {
    if (!Prepare(access)) {
        return nullptr;
    }
    auto store = handset::mapi::OpenDeviceStore(Root(), Populates(), &error);
    // UseDirectory comes before Join so that the device joins the network just named.
    if (!store || (network && !handset::network::UseDirectory(*network, &error))) {
        return nullptr;
    }
    std::string why;
    if (join && (store->Created() || network) && !handset::network::Join(&why)) {
        *err << "vantorel-device: warning: not on the network: " << why << "\n";
    }
    return store;
}

bool Console::OpenDevice(bool join) {
    // The store is closed again at once; what counts is the device and network set up on the way.
    return OpenStore(Access::Change, join) != nullptr;
}

std::unique_ptr<handset::poom::ContactStore> Console::OpenContacts(Access access) {
    if (!Prepare(access)) {
        return nullptr;
    }
    auto contacts = handset::poom::ContactStore::Open(Root(), &error);
    // Created() keeps the demonstration entries out of contacts that existed before this call.
    if (contacts && Populates() && contacts->Created() &&
        !PopulateDemoContacts(*contacts, &error)) {
        return nullptr;
    }
    return contacts;
}

std::unique_ptr<handset::sim::SimCard> Console::OpenCard(Access access) {
    if (!Prepare(access)) {
        return nullptr;
    }
    auto card = handset::sim::SimCard::Open(Root(), &error);
    if (card && Populates() && card->Created() && !card->PopulateDemo(&error)) {
        return nullptr;
    }
    return card;
}

std::unique_ptr<handset::control::Client> Console::Handset() {
    const std::filesystem::path root = Root();
    auto client = handset::control::Client::Connect(root, &error);
    if (!client) {
        // The hint is added to the reason from Connect, and repeats --device only if one was
        // named.
        error += " (start one with: vantorel" +
                 (device ? " --device " + root.string() : std::string()) + ")";
    }
    return client;
}

std::string ImportedLine(size_t count, const char* one, const char* many) {
    return "imported " + std::to_string(count) + " " + (count == 1 ? one : many) + "\n";
}
