// config modem FILE | --none, modem status, sim pull: a device bound to a real phone
// or USB modem through a Gammu configuration file.
#include <nlohmann/json.hpp>

#include "commands.h"
#include "handset/phone.h"
#include "handset/utf8.h"

namespace phone = handset::phone;

namespace {

// The labels are padded to 14 columns, the length of "manufacturer" and two spaces, so that the
// values line up. A longer label needs all of them padded again.
void PrintReport(std::ostream& out, const phone::Report& report) {
    out << "device        " << report.device << "\n"
        << "manufacturer  " << report.manufacturer << "\n"
        << "model         " << report.model << "\n"
        << "imei          " << report.imei << "\n"
        << "network       " << report.network << "\n"
        << "signal        " << report.signal << "\n";
}

// Binds in three steps whose order matters: the phone is asked first, then the device is opened,
// then the binding is made. The || stops at the first step that fails, and console.error, handed
// to the phone calls, is what main prints.
int Bind(const std::string& file, Console& console) {
    // Nothing is made or changed for a phone that does not answer.
    std::optional<phone::Report> answered = phone::Ask(file, &console.error);
    if (!answered || !console.OpenDevice(false) || !phone::Bind(file, &console.error)) {
        return kFailed;
    }
    // The report comes from the question asked before the binding; the phone is not asked a second
    // time.
    const phone::Report& report = *answered;
    *console.out << "bound to " << report.manufacturer << " " << report.model << " at "
                 << report.device << " (a running handset uses it from its next start)\n";
    return kDone;
}

// Unlike Bind, this does not ask the phone first, so a phone that is switched off or unplugged is
// not a reason to stop before the unbinding.
int Unbind(Console& console) {
    if (!console.OpenDevice(false)) {
        return kFailed;
    }
    return phone::Unbind(&console.error) ? kDone : kFailed;
}

// Asks the bound phone now and prints what it reports. Being bound to no phone is a failure here,
// while ShowModem and ModemJson treat the same state as an ordinary answer.
int Status(Console& console) {
    // Prepare comes before BoundConfig, which takes no device as an argument and so cannot be told
    // here which one is meant.
    if (!console.Prepare(Access::Read)) {
        return kFailed;
    }
    std::optional<std::filesystem::path> config = phone::BoundConfig();
    if (!config) {
        console.error = "the device is bound to no phone (vantorel-device config modem FILE)";
        return kFailed;
    }
    std::optional<phone::Report> report = phone::Ask(*config, &console.error);
    if (!report) {
        return kFailed;
    }
    PrintReport(*console.out, *report);
    return kDone;
}

// The result of OpenCard is only tested, as phone::PullSim takes no card. Opening for change comes
// first, so a card that cannot be opened ends the command before the phone's entries are fetched.
int PullSim(Console& console) {
    if (!console.OpenCard(Access::Change)) {
        return kFailed;
    }
    // The optional tells failure from an empty phone book: a count of 0 is a success and prints
    // "pulled 0 entries".
    std::optional<int> pulled = phone::PullSim(&console.error);
    if (!pulled) {
        return kFailed;
    }
    *console.out << "pulled " << *pulled << " entries from the phone's SIM\n";
    return kDone;
}

} // namespace

namespace {

// The phone the device is bound to, asked now.
struct Modem {
    // Absent when the device is bound to no phone; report and why then stay empty too, because
    // nothing was asked.
    std::optional<std::filesystem::path> config;
    std::optional<phone::Report> report; // absent when it does not answer
    // Filled by phone::Ask, and used only when config is present and report is absent.
    std::string why;
};

// Gives one of three states, which both callers test in the same order: no config means not bound,
// config with a report means the phone answers, and config without a report means it does not,
// with the reason in why. Each call asks the phone again, so the result should be kept rather than
// fetched twice.
Modem AskModem() {
    Modem modem;
    modem.config = phone::BoundConfig();
    if (modem.config) {
        modem.report = phone::Ask(*modem.config, &modem.why);
    }
    return modem;
}

} // namespace

// Writes the state as text, with a phone that does not answer shown as a line of its own and not
// as an error: the function has no way to fail. ModemJson gives the same three states as JSON.
void ShowModem(std::ostream& out) {
    Modem modem = AskModem();
    if (!modem.config) {
        out << "modem       none: messages travel on the network of handsets\n";
        return;
    }
    out << "modem       " << modem.config->string() << "\n";
    if (modem.report) {
        out << "phone       " << modem.report->manufacturer << " " << modem.report->model << " at "
            << modem.report->device << ", answers\n";
    } else {
        out << "phone       does not answer: " << modem.why << "\n";
    }
}

// The keys depend on the state. A bound phone that is silent gives config, answers false and why;
// one that answers gives config, answers true, manufacturer, model and device. Readers should look
// at "answers" before the others.
nlohmann::json ModemJson() {
    Modem modem = AskModem();
    if (!modem.config) {
        // Becomes the JSON value null, which tells "bound to no phone" apart from an object with
        // answers false.
        return nullptr;
    }
    nlohmann::json json{{"config", modem.config->string()}, {"answers", modem.report.has_value()}};
    if (modem.report) {
        json["manufacturer"] = modem.report->manufacturer;
        json["model"] = modem.report->model;
        json["device"] = modem.report->device;
    } else {
        json["why"] = modem.why;
    }
    return json;
}

// Takes a message already written as one JSON object and adds how its text would be sent: the
// encoding and the number of parts. The sms list command uses it for its JSON lines. `line` must
// be valid JSON, since parse throws otherwise.
std::string WithSegments(const std::string& line, const std::optional<std::string>& text) {
    // The ordered type keeps the keys in the order they had in the line, so the two new ones come
    // last; the plain json type would sort them by name.
    nlohmann::ordered_json object = nlohmann::ordered_json::parse(line);
    // An absent text is measured as an empty one. When Measure gives no result, the object goes
    // out without the two keys.
    std::optional<phone::Segments> segments =
        phone::Measure(handset::utf8::Utf16FromUtf8(text.value_or("")));
    if (segments) {
        object["encoding"] = phone::EncodingName(segments->encoding);
        object["parts"] = segments->parts;
    }
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Adds commands in three places: "modem" under the existing config command, a new top-level modem
// command, and "pull" under the existing sim command. Both existing ones have to be registered
// before this is called.
void AddModemCommands(vantorel::cli::CommandLine& line, Console& console) {
    CLI::App* config = line.App().get_subcommand("config");
    // The parser writes into these values and the handler reads them after this function has
    // returned, so they live on the heap and the handler's copies of the pointers keep them alive.
    auto file = std::make_shared<std::string>();
    auto none = std::make_shared<bool>(false);
    CLI::App* modem = config->add_subcommand(
        "modem", "binds the device to the phone or USB modem of a Gammu configuration file "
                 "(its [gammu] section: device, connection, model), once it answers; --none "
                 "unbinds it");
    auto* fileOption = modem->add_option("FILE", *file, "the Gammu configuration file")
                           ->check(NotEmpty("needs a file"));
    auto* noneOption = vantorel::cli::Once(
        modem->add_flag("--none", *none, "messages travel on the network of handsets again"));
    // Together with require_option(1) this demands exactly one of the two: neither `config modem`
    // alone nor a file with --none gets through. The handler relies on it, taking *file as given
    // whenever --none is not.
    fileOption->excludes(noneOption);
    modem->require_option(1);
    line.OnRun(modem,
               [file, none, &console] { return *none ? Unbind(console) : Bind(*file, console); });

    CLI::App* modemCommand =
        line.App().add_subcommand("modem", "the phone or USB modem the device is bound to");
    modemCommand->require_subcommand(1);
    CLI::App* status = modemCommand->add_subcommand(
        "status", "what the phone reports: manufacturer, model, IMEI, network, signal");
    line.OnRun(status, [&console] { return Status(console); });

    CLI::App* sim = line.App().get_subcommand("sim");
    CLI::App* pull = sim->add_subcommand(
        "pull", "copies the bound phone's SIM phone book into the device's SIM card, all or none");
    line.OnRun(pull, [&console] { return PullSim(console); });
}
