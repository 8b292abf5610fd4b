// vantorel-device: the device console. It works on a device root directly, and on the
// handset running there through its control socket.
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "handset/control_socket.h"

namespace {

constexpr const char* kDescription =
    R"(Works on a handset's device root: the default one (the same as vantorel's) or DIR.
A new default device is filled with the demonstration handset; a new DIR only with --demo.
A new device joins its network: the default one ($XDG_DATA_HOME/vantorel/network) or the
--network DIR, which the device remembers from then on. The commands key, type, menu,
dump, screenshot, wait, clock and script drive the handset running on the device.)";

constexpr const char* kFooter = R"(
COMMAND --help describes a command. Errors are one line on stderr; the status is 1 when a
command fails (it changed nothing), 2 for a wrong command line or a failed script line.)";

} // namespace

int main(int argc, char** argv) {
    vantorel::cli::CommandLine line("vantorel-device", kDescription);
    CLI::App& app = line.App();
    app.footer(kFooter);
    Console console;
    console.out = &std::cout;
    console.err = &std::cerr;
    auto* device = app.add_option_function<std::string>(
                          "--device", [&console](const std::string& dir) { console.device = dir; },
                          "the handset's device root")
                       ->type_name("DIR")
                       ->check(NotEmpty("needs a directory"));
    app.add_option_function<std::string>(
           "--network", [&console](const std::string& dir) { console.network = dir; },
           "the device's network from now on")
        ->type_name("DIR")
        ->check(NotEmpty("needs a directory"));
    vantorel::cli::Once(app.add_flag("--demo", console.demo,
                                     "with --device: a device created now gets the "
                                     "demonstration messages, contacts and SIM card"))
        ->needs(device);
    vantorel::cli::Once(
        app.add_flag("--verbose", console.verbose, "print the device root and the control socket"));
    app.require_subcommand(1);
    AddSmsCommands(line, console);
    AddStoreCommands(line, console);
    AddConfigCommands(line, console);
    AddNetworkCommands(line, console);
    AddSimCommands(line, console);
    AddContactsCommands(line, console);
    AddModemCommands(line, console);
    AddHandsetCommands(line, console);

    if (auto status =
            line.Parse(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr)) {
        return *status;
    }
    if (console.verbose) {
        std::cerr << "vantorel-device: device " << console.Root().string() << "\n"
                  << "vantorel-device: control socket "
                  << handset::control::SocketPath(console.Root()).string() << "\n";
    }
    const int status = line.Run();
    if (status != kDone && !console.error.empty()) {
        std::cerr << "vantorel-device: " << console.error << "\n";
    }
    return status;
}
