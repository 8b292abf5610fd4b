/*
 * Turns the command line into an Options value, or into an exit status when the program is not to
 * run. ParseOptions builds the parser, has AddOptions bind each option to a field, and parses; the
 * validators reject bad values during that parse, so main can use scale and faults without testing
 * them again. Options that depend on one another are tied together in the parser as well. Listing
 * the fault names is handled last, once the whole line has been accepted.
 */
#include "options.h"

#include <charconv>

#include "handset/faults.h"
#include "inputs.h"

namespace vantorel {
namespace {

constexpr const char* kDescription =
    R"(Runs Vantorel on a handset. Without --device it uses the default device,
$XDG_DATA_HOME/vantorel/device (~/.local/share/vantorel/device), which it creates
as a demonstration handset (messages, contacts and SIM card) on first use.)";

// The exit statuses, the ready line and the signals described here are carried out by main, so a
// change there has to be repeated in this text.
constexpr const char* kFooter = R"(
Keys in the window: arrows = direction keys, Enter = action, Escape or BackSpace = Back,
F1 / F2 = left / right soft key; every other printable key types its own character (the
digit keys type digits). The drawn keys work with the mouse: in a text field 0-9 type
letters by multi-tap, # switches to capitals and back, * gives + (then *); in the To
field the digits and * (+). Without --scale the window takes the largest scale that fits
the display, and keeps the handset's shape when it is resized.

Script commands, one a line: key NAME [COUNT], type TEXT, menu SOFTKEY/ITEM[/ITEM...],
dump, screenshot FILE.png, wait MS, clock YYYY-MM-DDTHH:MM:SS[.fff]Z, sim store [--at LOC]
NAME NUMBER, sim delete LOC. A handset that runs already is driven with vantorel-device
(vantorel-device script FILE|-).

Headless without --script, the handset runs until vantorel-device power-off, SIGTERM or
SIGINT (status 0) or until the program exits; it prints one line, "vantorel: ready on
DIR (pid N); ...", once it can be driven.

Exit status: 0 when every script command ran (the program ended with 0, or it still
ran and the handset was powered off), when the window is closed and when a handset
without a script is powered off; the program's own status when it ended with another;
1 when the handset cannot run (no display, a device that cannot be prepared, a headless
start on a device whose handset runs already) or the display went away; 2 for a wrong
command line or a script command that failed.

Examples:
  vantorel
  vantorel --device ~/phones/a --scale 3
  printf 'key ACTION\ndump\n' | vantorel --headless --device /tmp/h --script -
  vantorel --headless --device /tmp/h &
  vantorel-device --device /tmp/h wait-for-device
  vantorel-device --device /tmp/h key ACTION
  vantorel-device --device /tmp/h power-off)";

// An empty string tells CLI11 that the value is accepted; other text is the error shown to the
// user.
CLI::Validator ScaleCheck() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            int value = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The end test refuses trailing text: "3x" parses as 3 but stops before the x.
            // from_chars itself refuses "", "+3" and numbers too large for int. As 0 is refused
            // too, a scale of 0 in Options means that the option was not given.
            if (ec != std::errc() || end != text.data() + text.size() || value < 1 ||
                value > kMaxScale) {
                return "takes a whole number from 1 to " + std::to_string(kMaxScale) + ", not \"" +
                       text + "\"";
            }
            return "";
        },
        "");
}

CLI::Validator FaultCheck() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // Two separate errors: text that does not parse as a rule, and a well-formed rule
            // whose name is not known. main later adds the rules without looking at a result, so a
            // bad one has to be stopped here.
            auto rule = handset::faults::ParseRule(text);
            if (!rule) {
                return "malformed fault \"" + text + "\" (NAME[:N[:RESULT]])";
            }
            if (!handset::faults::IsKnownName(rule->name)) {
                // Drops the qualifier from the message: "Name@x" is reported as "Name". Without an
                // @, find gives npos and substr keeps the whole name.
                return "no call named \"" + rule->name.substr(0, rule->name.find('@')) +
                       "\" can fail (vantorel --list-faults names those that can)";
            }
            return "";
        },
        "");
}

} // namespace

// The parser keeps references to `options` and writes through them while parsing, so `options` has
// to outlive the parse of `line`. The optional fields are set by callbacks that run only when
// their option is given, which leaves them absent otherwise; main relies on that to choose the
// default device.
void AddOptions(cli::CommandLine& line, Options& options) {
    CLI::App& app = line.App();
    app.footer(kFooter);
    // The option is kept in a variable because --demo refers to it below.
    auto* device = app.add_option_function<std::string>(
                          "--device", [&options](const std::string& dir) { options.device = dir; },
                          "the handset's device root (created when missing)")
                       ->type_name("DIR")
                       ->check(cli::NotEmpty("needs a directory"));
    app.add_option_function<std::string>(
           "--network", [&options](const std::string& dir) { options.network = dir; },
           "the network of handsets this one joins, remembered\n"
           "by the device (default $XDG_DATA_HOME/vantorel/network);\n"
           "the others on it text this one at its own number")
        ->type_name("DIR")
        ->check(cli::NotEmpty("needs a directory"));
    // The range in the help text is written out, while ScaleCheck takes its limit from kMaxScale;
    // the two have to change together.
    app.add_option("--scale", options.scale,
                   "window pixels per screen pixel, 1 to 8 (default: the\n"
                   "largest whose window fits the display's usable height);\n"
                   "from 2 up the window draws the handset and its keys")
        ->type_name("N")
        ->check(ScaleCheck());
    auto* headless =
        cli::Once(app.add_flag("--headless", options.headless,
                               "no window: run --script, or without one run until\n"
                               "powered off (vantorel-device power-off, SIGTERM, SIGINT)"));
    auto* script =
        app.add_option_function<std::string>(
               "--script", [&options](const std::string& file) { options.script = file; },
               "with --headless: the automation commands, one a\nline; - reads standard input")
            ->type_name("FILE|-")
            ->check(cli::InputFile());
    // Repeated options add up in the vector instead of the last one winning, and FaultCheck sees
    // each value by itself.
    app.add_option("--fault", options.faults,
                   "make a platform call fail: NAME (or NAME@QUALIFIER)\n"
                   "on its Nth call (every call when N is 0 or absent),\n"
                   "returning RESULT; may be repeated")
        ->type_name("NAME[:N[:RESULT]]")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(FaultCheck());
    // Refused without --device, where it would change nothing: main prepares the default device as
    // a demonstration handset anyway.
    cli::Once(app.add_flag("--demo", options.demo,
                           "with --device: a device created now gets the\n"
                           "demonstration messages too"))
        ->needs(device);
    cli::Once(
        app.add_flag("--verbose", options.verbose, "print the device root and the control socket"));
    cli::Once(app.add_flag("--list-faults", options.listFaults,
                           "name the calls --fault can make fail, and exit"));
    // With a window main would open the script but not run it, so --script alone is an error. The
    // reverse is allowed: --headless alone keeps the handset up until it is powered off or the
    // program ends.
    script->needs(headless);
}

std::optional<int> ParseOptions(const std::vector<std::string>& args, Options* options,
                                std::ostream& out, std::ostream& err) {
    cli::CommandLine line("vantorel", kDescription);
    AddOptions(line, *options);
    // A status here means the parser has already settled the run, as with --help or an error, and
    // main returns it at once.
    if (auto status = line.Parse(args, out, err)) {
        return status;
    }
    // Comes after the parse, so a wrong command line is reported even with --list-faults.
    // Returning a status makes main stop before it touches a device or opens a window.
    if (options->listFaults) {
        for (std::string_view name : handset::faults::KnownNames()) {
            out << name << '\n';
        }
        return cli::kDone;
    }
    return std::nullopt;
}

} // namespace vantorel
