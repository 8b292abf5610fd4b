#include <system_error>

#include "commands.h"
#include "handset/device_root.h"

std::filesystem::path Console::Root() const {
    return device ? std::filesystem::absolute(*device) : handset::device::DefaultRoot();
}

bool Console::Prepare(Access access) {
    const std::filesystem::path root = Root();
    std::error_code ec;
    if (access == Access::Read) {
        if (!std::filesystem::is_directory(root, ec)) {
            error = "no device at " + root.string() + " (nothing to read)";
            return false;
        }
    } else {
        std::filesystem::create_directories(root, ec);
        if (ec) {
            error = "cannot make the device " + root.string() + ": " + ec.message();
            return false;
        }
    }
    if (!handset::device::SetRoot(root)) {
        error = "cannot use the device root " + root.string();
        return false;
    }
    return true;
}

std::unique_ptr<handset::mapi::MessageStore> Console::OpenStore(Access access) {
    if (!Prepare(access)) {
        return nullptr;
    }
    // The default device gets the demonstration handset when it is made.
    return handset::mapi::OpenDeviceStore(Root(), demo || !device, &error);
}

std::unique_ptr<handset::control::Client> Console::Handset() {
    const std::filesystem::path root = Root();
    auto client = handset::control::Client::Connect(root, &error);
    if (!client) {
        error += " (start one with: vantorel" +
                 (device ? " --device " + root.string() : std::string()) + ")";
    }
    return client;
}
