/*
 * Wraps a CLI11 App so that parsing, the wording of errors and the choice of action sit behind two
 * calls: Parse, then Run if Parse gave no status. Parse turns CLI11's exceptions into text and an
 * exit status, with Owner and CommandPath finding the command an error belongs to and Rephrase
 * wording it. Run takes the innermost command from Chosen and looks up its action in the list that
 * OnRun filled.
 */
#include "command_line.h"

#include <algorithm>
#include <sstream>

#include "handset/clock.h"
#include "inputs.h"

namespace vantorel::cli {
namespace {

// The innermost command given on the line (the App itself when none was).
CLI::App* Chosen(CLI::App* app) {
    // Without a filter, get_subcommands gives the subcommands met while parsing, so this has an
    // answer only after a parse. For "config show" it goes from the App to config to show.
    for (;;) {
        auto given = app->get_subcommands();
        if (given.empty()) {
            return app;
        }
        app = given.front();
    }
}

std::string CommandPath(CLI::App* app, CLI::App* root) {
    std::string path;
    // Climbs from the command to the root and puts each parent's name in front: "show" becomes
    // "config show". The root is left out, so its own path is empty.
    for (CLI::App* at = app; at != nullptr && at != root; at = at->get_parent()) {
        path = at->get_name() + (path.empty() ? "" : " " + path);
    }
    return path;
}

// The command whose option an error names ("--device: ..."): the innermost command
// given, or the one above it that has the option.
CLI::App* Owner(CLI::App* chosen, const std::string& what) {
    const std::string option = what.substr(0, what.find_first_of(": "));
    if (option.size() < 2 || option[0] != '-') {
        return chosen;
    }
    // An option of the App can be refused while a subcommand is chosen; climbing to its owner
    // makes the "see ... --help" hint point to the help that lists it.
    for (CLI::App* at = chosen; at != nullptr; at = at->get_parent()) {
        if (at->get_option_no_throw(option) != nullptr) {
            return at;
        }
    }
    return chosen;
}

std::string AfterColon(const std::string& text) {
    const size_t colon = text.find(": ");
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

} // namespace

// app_ takes its name from program_, which works because program_ is declared first in the class
// and so is initialized first.
CommandLine::CommandLine(std::string program, std::string description)
    : program_(std::move(program)), app_(std::move(description), program_) {
    app_.set_version_flag("--version", program_ + " " VT_VERSION, "print the version and exit");
    app_.set_help_flag("-h,--help", "print this help and exit");
    // Commands inherit these when they are added.
    app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

void CommandLine::OnRun(CLI::App* command, std::function<int()> action) {
    actions_.emplace_back(command, std::move(action));
}

std::string CommandLine::Rephrase(const CLI::ParseError& error) const {
    const std::string what = error.what();
    const std::string name = error.get_name();
    if (name == "ExtrasError" || what.rfind("The following argument", 0) == 0) {
        // CLI11 lists the extra words last first.
        std::istringstream words(AfterColon(what));
        std::string first, word;
        // Reading to the end leaves the earliest extra word in first: "c b a" ends with "a".
        while (words >> word) {
            first = word;
        }
        return first.size() > 1 && first[0] == '-' ? "unknown option " + first
                                                   : "unexpected argument \"" + first + "\"";
    }
    if (what.find("subcommand is required") != std::string::npos) {
        CLI::App* at = Chosen(const_cast<CLI::App*>(&app_));
        std::string known;
        // An empty filter gives the declared subcommands, not just those parsed, so the message
        // can list the choices.
        for (const CLI::App* command : at->get_subcommands({})) {
            known += (known.empty() ? "" : ", ") + command->get_name();
        }
        const std::vector<std::string> left = at->remaining();
        return (left.empty() ? std::string("a command is needed")
                             : "unknown command \"" + left.front() + "\"") +
               " (" + known + ")";
    }
    if (name == "ArgumentMismatch") {
        const std::string option = what.substr(0, what.find(':'));
        // Too many values and too few arrive under the same error name, so only the text tells
        // them apart.
        if (what.find("At Most") != std::string::npos ||
            what.find("at most") != std::string::npos) {
            return option + " given more than once";
        }
        return option + " needs a value";
    }
    return what;
}

std::optional<int> CommandLine::Parse(std::vector<std::string> args, std::ostream& out,
                                      std::ostream& err) {
    std::reverse(args.begin(), args.end()); // CLI11 takes them last first
    // The help and version exceptions derive from ParseError too, so their handlers must stay
    // ahead of the last one, or --help would end as bad usage.
    try {
        app_.parse(args);
    } catch (const CLI::CallForHelp&) {
        out << app_.help(); // the help of the command named, under its full name
        return kDone;
    } catch (const CLI::CallForAllHelp&) {
        out << app_.help("", CLI::AppFormatMode::All);
        return kDone;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << "\n";
        return kDone;
    } catch (const CLI::ParseError& error) {
        const std::string path = CommandPath(Owner(Chosen(&app_), error.what()), &app_);
        err << program_ << ": " << (path.empty() ? "" : path + ": ") << Rephrase(error) << " (see "
            << program_ << (path.empty() ? "" : " " + path) << " --help)\n";
        return kBadUsage;
    }
    return std::nullopt;
}

// Call it after Parse has given no status. A command without an action of its own ends as
// kBadUsage.
int CommandLine::Run() {
    CLI::App* chosen = Chosen(&app_);
    for (auto& [command, action] : actions_) {
        if (command == chosen) {
            return action();
        }
    }
    return kBadUsage;
}

CLI::Option* Once(CLI::Option* option) {
    return option->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

CLI::Validator InputFile() {
    return CLI::Validator([](std::string& name) { return InputFileProblem(name); }, "");
}

CLI::Validator UtcTime() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // The parsed ticks are dropped: this only checks the text, and whoever needs the time
            // must parse it again.
            uint64_t ticks;
            if (handset::clock::ParseIso8601(text.c_str(), &ticks)) {
                return "";
            }
            return "\"" + text + "\" is not a UTC time YYYY-MM-DDTHH:MM:SS[.fff]Z";
        },
        "");
}

CLI::Validator NotEmpty(std::string why) {
    return CLI::Validator([why](std::string& value) { return value.empty() ? why : std::string(); },
                          "");
}

} // namespace vantorel::cli
