// devices, wait-for-device, power-off: the handsets themselves, as scripts and CI start,
// wait for and stop them.
#include <algorithm>
#include <charconv>
#include <system_error>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "handset/device_root.h"
#include "handset/network.h"

namespace fs = std::filesystem;
namespace network = handset::network;

namespace {

using Clock = std::chrono::steady_clock;

// How often a console that waits for a handset looks again.
constexpr std::chrono::milliseconds kPoll{25};
// A handset given power-off may take the program's own shutdown bound twice over.
constexpr std::chrono::seconds kPowerOffBound{30};

struct Device {
    fs::path root;
    std::string number;
    std::string mode = "off"; // "window", "headless" or "off"
    int pid = 0;
    bool ready = false;
};

// The status a running handset gives of itself; absent when none serves `root`.
std::optional<nlohmann::json> Status(const fs::path& root, std::string* error) {
    auto client = handset::control::Client::Connect(root, error);
    if (!client) {
        return std::nullopt;
    }
    auto reply = client->Send({{"op", "status"}}, error);
    if (!reply || reply->value("ok", false) != true) {
        return std::nullopt;
    }
    (*reply)["pid"] = client->ServerPid();
    return reply;
}

Device Describe(const fs::path& root) {
    Device device{root, network::OwnNumberOf(root)};
    std::string ignored;
    if (auto status = Status(root, &ignored)) {
        device.mode = status->value("mode", "headless");
        device.pid = status->value("pid", 0);
        device.ready = status->value("ready", false);
        device.number = status->value("own_number", device.number);
    }
    return device;
}

// Every device root directly under the user's data directory (each has run/ from its
// first use on) and every live device of the network.
std::vector<fs::path> KnownRoots(const Console& console) {
    std::vector<fs::path> roots;
    std::error_code ec;
    const fs::path data = handset::device::DefaultRoot().parent_path();
    for (const fs::directory_entry& entry : fs::directory_iterator(data, ec)) {
        if (fs::is_directory(entry.path() / "run", ec) && !fs::is_symlink(entry.path(), ec)) {
            roots.push_back(entry.path());
        }
    }
    std::string error;
    // The network is the one of the device named, when it is one; the default otherwise.
    if (fs::is_directory(console.Root() / "run", ec) && handset::device::SetRoot(console.Root())) {
        roots.push_back(console.Root());
    }
    for (const network::Entry& entry :
         network::Entries(&error).value_or(std::vector<network::Entry>{})) {
        if (entry.state == network::Entry::State::Live) {
            roots.push_back(entry.device);
        }
    }
    for (fs::path& root : roots) {
        root = fs::weakly_canonical(root, ec);
    }
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return roots;
}

int List(bool json, Console& console) {
    std::ostream& out = *console.out;
    for (const fs::path& root : KnownRoots(console)) {
        const Device device = Describe(root);
        if (json) {
            out << nlohmann::json{{"device", device.root.string()},
                                  {"own_number", device.number},
                                  {"mode", device.mode},
                                  {"pid", device.pid ? nlohmann::json(device.pid) : nullptr},
                                  {"ready", device.ready}}
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                << "\n";
            continue;
        }
        out << device.root.string() << "  " << device.number << "  " << device.mode;
        if (device.pid) {
            out << "  pid " << device.pid << (device.ready ? "" : "  starting");
        }
        out << "\n";
    }
    return kDone;
}

// Waits for the handset to answer that it is ready, then until it is idle.
int WaitForDevice(int seconds, Console& console) {
    const fs::path root = console.Root();
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::string why;
    for (;;) {
        if (auto status = Status(root, &why); status && status->value("ready", false)) {
            auto client = handset::control::Client::Connect(root, &why);
            auto idle =
                client ? client->Send({{"op", "run"}, {"command", "wait 0"}}, &why) : std::nullopt;
            if (idle && idle->value("ok", false) == true) {
                return kDone;
            }
        }
        if (Clock::now() >= deadline) {
            console.error = "no handset was ready on " + root.string() + " within " +
                            std::to_string(seconds) + " s" + (why.empty() ? "" : " (" + why + ")");
            return kFailed;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

// Powers the handset off as closing its window does, and waits until it has ended.
int PowerOff(Console& console) {
    auto client = console.Handset();
    if (!client) {
        return kFailed;
    }
    const int pid = client->ServerPid();
    auto reply = client->Send({{"op", "power_off"}}, &console.error);
    if (!reply) {
        return kFailed;
    }
    if (reply->value("ok", false) != true) {
        console.error = reply->value("error", "the handset did not power off");
        return kFailed;
    }
    client.reset();
    const fs::path root = console.Root();
    const auto deadline = Clock::now() + kPowerOffBound;
    std::string ignored;
    while (handset::control::Client::Connect(root, &ignored)) {
        if (Clock::now() >= deadline) {
            console.error = "the handset on " + root.string() + " (pid " + std::to_string(pid) +
                            ") was powered off but has not ended";
            return kFailed;
        }
        std::this_thread::sleep_for(kPoll);
    }
    *console.out << "powered off the handset on " << root.string() << " (pid " << pid << ")\n";
    return kDone;
}

} // namespace

void AddDevicesCommands(vantorel::cli::CommandLine& line, Console& console) {
    CLI::App& app = line.App();
    auto json = std::make_shared<bool>(false);
    CLI::App* devices = app.add_subcommand(
        "devices", "the devices under the data directory and on the network: device root, own "
                   "number, and how each runs (window, headless or off) with its pid");
    vantorel::cli::Once(devices->add_flag("--json", *json, "one JSON object a line"));
    line.OnRun(devices, [json, &console] { return List(*json, console); });

    auto timeout = std::make_shared<int>(30);
    CLI::App* wait = app.add_subcommand("wait-for-device",
                                        "wait until a handset runs on the device, ready and idle");
    wait->add_option("--timeout", *timeout, "give up after S seconds (default 30)")
        ->type_name("S")
        ->check(CLI::Validator(
            [](std::string& text) {
                int value = 0;
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
                const bool whole = ec == std::errc() && end == text.data() + text.size();
                return whole && value >= 1 && value <= 3600
                           ? std::string()
                           : "takes whole seconds from 1 to 3600, not \"" + text + "\"";
            },
            ""));
    line.OnRun(wait, [timeout, &console] { return WaitForDevice(*timeout, console); });

    CLI::App* off = app.add_subcommand(
        "power-off", "power the running handset off, as closing its window does, and wait "
                     "until it has ended");
    line.OnRun(off, [&console] { return PowerOff(console); });
}
