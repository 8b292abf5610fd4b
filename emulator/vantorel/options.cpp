#include "options.h"

#include <charconv>

namespace vantorel {
namespace {

// "--name value" or "--name=value"; false when the option takes no value here.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
               std::optional<std::string>* value, std::string* error) {
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size()) {
            *error = name + " needs a value";
            return true;
        }
        *value = args[++i];
        return true;
    }
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
        arg[name.size()] == '=') {
        *value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

std::optional<int> ParseScale(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxScale) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string* error) {
    Options options;
    error->clear();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::optional<std::string> value;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (TakeValue(args, i, "--device", &value, error)) {
            if (value && value->empty()) {
                *error = "--device needs a directory";
            } else if (value) {
                options.device = *value;
            }
        } else if (TakeValue(args, i, "--network", &value, error)) {
            if (value && value->empty()) {
                *error = "--network needs a directory";
            } else if (value) {
                options.network = *value;
            }
        } else if (TakeValue(args, i, "--scale", &value, error)) {
            if (value) {
                auto scale = ParseScale(*value);
                if (!scale) {
                    *error = "--scale takes a whole number from 1 to " + std::to_string(kMaxScale) +
                             ", not \"" + *value + "\"";
                } else {
                    options.scale = *scale;
                }
            }
        } else if (TakeValue(args, i, "--script", &value, error)) {
            if (value && value->empty()) {
                *error = "--script needs a file name or -";
            } else if (value) {
                options.script = *value;
            }
        } else if (TakeValue(args, i, "--fault", &value, error)) {
            if (value) {
                options.faults.push_back(*value);
            }
        } else {
            *error = "unknown argument \"" + arg + "\"";
        }
        if (!error->empty()) {
            return std::nullopt;
        }
    }
    if (options.script && !options.headless) {
        *error = "--script runs only with --headless";
        return std::nullopt;
    }
    if (options.headless && !options.script) {
        *error = "--headless needs --script FILE (or - for standard input)";
        return std::nullopt;
    }
    return options;
}

std::string Usage() {
    return R"(usage: vantorel [--device DIR] [--network DIR] [--scale N] [--fault NAME[:N[:RESULT]]]...
                [--demo]
       vantorel --headless --script FILE|- [--device DIR] [--network DIR] [--fault ...]...
                [--demo]

Runs Vantorel on a handset. Without --device it uses the default device,
$XDG_DATA_HOME/vantorel/device (~/.local/share/vantorel/device), which it creates
with demonstration messages and SIM card on first use.

  --device DIR     the handset's device root (created when missing)
  --network DIR    the network of handsets this one joins, remembered by the device
                   (default $XDG_DATA_HOME/vantorel/network); the others on it text
                   this one at its own number
  --scale N        window pixels per screen pixel, 1 to 8 (default 3)
  --headless       no window: run the automation commands of --script
  --script FILE    the commands, one a line; - reads standard input
  --fault RULE     make a platform call fail: NAME, on its Nth call (N = 0 or
                   absent: every call), returning RESULT; may be repeated
  --demo           fill a new device named with --device with the demonstration
                   messages too
  --help           this text

Keys in the window: arrows = direction keys, Enter = action, Escape = Back,
F1 / F2 = left / right soft key, printable keys type text.

Script commands: key NAME [COUNT], type TEXT, menu SOFTKEY/ITEM[/ITEM...], dump,
screenshot FILE.png, wait MS, clock YYYY-MM-DDTHH:MM:SSZ,
sim store [--at LOC] NAME NUMBER, sim delete LOC.

Exit status: the program's; 2 when a command fails or the arguments are wrong;
3 when the script ends while the program still runs (the handset is powered off).
)";
}

} // namespace vantorel
