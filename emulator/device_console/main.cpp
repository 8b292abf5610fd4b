// vantorel-device: the device console. It works on a device root directly, and on the
// handset running there through its control socket.
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "handset/control_socket.h"
#include "handset/database_file.h"

namespace {

constexpr const char* kDescription =
    R"(Works on a handset's device root: the default one (the same as vantorel's) or DIR.
A new default device is filled with the demonstration handset; a new DIR only with --demo.
A new device joins its network: the default one ($XDG_DATA_HOME/vantorel/network) or the
--network DIR, which the device remembers from then on, and takes the first free number
there (+15550100, +15550101, ...). The commands key, type, menu, dump, screenshot, wait,
clock and script drive the handset running on the device; devices, wait-for-device and
power-off find, wait for and stop handsets. Messages and SIM changes reach a running
handset at once (it shows new messages when it loads a folder again); contacts added here
reach it at its next start, when it reads the phone book.)";

constexpr const char* kFooter = R"(
COMMAND --help describes a command. Errors are one line on stderr; the status is 1 when a
command fails (it changed nothing, and made no device), 2 for a wrong command line, or a
command or script line that the handset could not carry out.

Examples:
  vantorel --headless --device /tmp/h &
  vantorel-device --device /tmp/h wait-for-device --timeout 30
  vantorel-device --device /tmp/h menu OK
  vantorel-device --device /tmp/h menu Menu/Folders/Drafts
  vantorel-device --device /tmp/h screenshot screen.png
  vantorel-device --device /tmp/h sms receive --from +15550199 'Hello there'
  vantorel-device devices
  vantorel-device --device /tmp/h power-off)";

} // namespace

// The option callbacks and the Add functions only fill in the parser and the console; no command
// works on a device until line.Run() calls the handler given to OnRun for the chosen subcommand.
// That handler's status becomes the exit status.
int main(int argc, char** argv) {
    // Called first, ahead of the parser and of every command that may open a store or a card.
    handset::StopCountingDatabaseMemory();
    vantorel::cli::CommandLine line("vantorel-device", kDescription);
    CLI::App& app = line.App();
    app.footer(kFooter);
    // The option callbacks and the command handlers keep a reference to this one object, so it has
    // to stay in place until Run has returned.
    Console console;
    console.out = &std::cout;
    console.err = &std::cerr;
    // The callback runs only when the option is given, so without it console.device keeps its
    // initial value. The pointer is kept because --demo below depends on this option.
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
    // Given without --device, --demo is refused as a wrong command line, before any device is
    // looked at.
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
    // This has to follow the calls that create "config" and "sim": it looks both up to hang its
    // own subcommands under them, and CLI11 throws when a subcommand looked up by name does not
    // exist.
    AddModemCommands(line, console);
    AddHandsetCommands(line, console);
    AddDevicesCommands(line, console);

    // The test is whether there is a status at all, not whether it is zero: a status of 0 also
    // ends the program here, with no command run.
    if (auto status =
            line.Parse(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr)) {
        return *status;
    }
    // Root() is asked for only now because --device has been read by this point. The lines go to
    // stderr, so stdout carries nothing but the command's own output.
    if (console.verbose) {
        std::cerr << "vantorel-device: device " << console.Root().string() << "\n"
                  << "vantorel-device: control socket "
                  << handset::control::SocketPath(console.Root()).string() << "\n";
    }
    const int status = line.Run();
    // This covers a wrong usage found while running as well as a failure: for both, a device made
    // on the way is given up. A command that leaves console.error empty gets no line here, only
    // its status.
    if (status != kDone) {
        console.DiscardMadeDevice();
        if (!console.error.empty()) {
            std::cerr << "vantorel-device: " << console.error << "\n";
        }
    }
    return status;
}
