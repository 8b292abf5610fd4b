// sim list | store | delete | import | clear.
#include <algorithm>
#include <charconv>
#include <sstream>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "contacts_import.h"
#include "handset/utf8.h"
#include "inputs.h"

using handset::sim::NewEntry;
using handset::sim::SimEntry;

namespace {

// Reads a location from text, or gives nothing. The Location validator and the handlers of store
// and delete share it, so what the command line accepts and what the handlers use cannot drift
// apart.
std::optional<int> ParseLocation(const std::string& text) {
    int location = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), location);
    // The whole text has to be the number: "12a" stops at the "a" and is refused, as are an empty
    // text, a leading space or plus sign, and a number too large for int. "0" and "-3" are read
    // but fall below 1, while "007" is taken as 7.
    if (ec != std::errc() || end != text.data() + text.size() || location < 1 ||
        location > handset::sim::kMaxLocations) {
        return std::nullopt;
    }
    return location;
}

// A SIM entry holds one number: a card gives its mobile number, else its home number,
// else its work number, as the contacts import sorts them; a card without any is left out.
std::optional<std::vector<NewEntry>> EntriesOfVCards(const std::string& text, std::string* error) {
    std::istringstream in(text);
    std::vector<handset::poom::StoredContact> contacts;
    if (!ReadVCardContacts(in, &contacts, error)) {
        return std::nullopt;
    }
    std::vector<NewEntry> entries;
    for (size_t i = 0; i < contacts.size(); ++i) {
        const handset::poom::StoredContact& contact = contacts[i];
        // The choice is between fields of the same contact, so the reference binds to one of them
        // without a copy. With an empty mobile and both other numbers set, the home number is
        // taken.
        const std::string& number = !contact.mobile.empty() ? contact.mobile
                                    : !contact.home.empty() ? contact.home
                                                            : contact.work;
        if (number.empty()) {
            continue;
        }
        // No location is asked for, so vCard entries, unlike CSV lines with a location column,
        // leave the place to the card.
        NewEntry entry{std::nullopt, contact.fileAs, number};
        // One bad card refuses the whole file, before the SIM card has been opened. The number in
        // the message counts cards that were skipped for lack of a number too: if the second has
        // none and the third is bad, it says "card 3".
        if (std::string problem = handset::sim::NewEntryProblem(entry); !problem.empty()) {
            *error = "card " + std::to_string(i + 1) + " (" +
                     handset::utf8::Excerpt(contact.fileAs) + "): " + problem;
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Decides by the name or by the content. Standard input, given as "-", has no extension, so there
// the text alone decides; the first 64 bytes leave room for a byte order mark or blank lines ahead
// of the 11 characters looked for.
bool IsVCard(const std::string& file, const std::string& text) {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    return lower(std::filesystem::path(file).extension().string()) == ".vcf" ||
           lower(text.substr(0, 64)).find("begin:vcard") != std::string::npos;
}

// Prints the entries as text or as one JSON object a line. Both card queries are finished before
// the first line is written, so a failure gives no partial list.
int List(bool json, Console& console) {
    auto card = console.OpenCard(Access::Read);
    if (!card) {
        return kFailed;
    }
    auto entries = card->List(&console.error);
    // Locations are asked for only when the entries were read, so the single test of locations
    // below covers both results, and *entries may be used after it. It also keeps a second call
    // from overwriting the first error.
    std::optional<int> locations = entries ? card->Locations(&console.error) : std::nullopt;
    if (!locations) {
        return kFailed;
    }
    std::ostream& out = *console.out;
    for (const SimEntry& entry : *entries) {
        if (json) {
            // Text that is not valid UTF-8 is printed with replacement characters.
            out << nlohmann::json{{"location", entry.location},
                                  {"name", entry.name},
                                  {"number", entry.number}}
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                << '\n';
        } else {
            // Control characters in a name or number would break the line or act on the terminal,
            // so they are escaped here; in the other branch the JSON writer does its own escaping.
            out << entry.location << "  " << handset::utf8::EscapeControls(entry.name) << "  "
                << handset::utf8::EscapeControls(entry.number) << '\n';
        }
    }
    // Left out with --json so that each output line is an object and nothing else.
    if (!json) {
        out << entries->size() << " of " << *locations << " locations used\n";
    }
    return kDone;
}

// Checks the entry before opening the card, so an unusable name or number fails without the device
// being opened. The location printed is the one the card reports back, which is how the user
// learns it when none was asked for.
int Store(const NewEntry& entry, Console& console) {
    if (std::string problem = handset::sim::NewEntryProblem(entry); !problem.empty()) {
        console.error = problem;
        return kFailed;
    }
    auto card = console.OpenCard(Access::Change);
    if (!card) {
        return kFailed;
    }
    std::optional<int> stored = card->Store(entry, &console.error);
    if (!stored) {
        return kFailed;
    }
    *console.out << "stored at location " << *stored << '\n';
    return kDone;
}

// Expects a location already checked against the range, as the command line does through
// Location().
int Delete(int location, Console& console) {
    auto card = console.OpenCard(Access::Change);
    if (!card) {
        return kFailed;
    }
    return card->Delete(location, &console.error) ? kDone : kFailed;
}

// Reads and parses the whole file before the card is opened, so a bad file fails without touching
// the device. Both parsers give the same type, an absent result meaning failure with the reason in
// why.
int Import(const std::string& file, Console& console) {
    std::string text;
    if (!vantorel::cli::ReadInput(file, &text, &console.error)) {
        return kFailed;
    }
    // Kept apart from console.error because the reason only makes sense with the input's label put
    // in front of it.
    std::string why;
    auto entries =
        IsVCard(file, text) ? EntriesOfVCards(text, &why) : handset::sim::ParseCsv(text, &why);
    if (!entries) {
        console.error = vantorel::cli::InputLabel(file) + ": " + why;
        return kFailed;
    }
    auto card = console.OpenCard(Access::Change);
    if (!card) {
        return kFailed;
    }
    // The entries go to the card in one call, which is what "all or none" rests on; storing them
    // one by one would leave the first ones behind when a later one fails.
    if (!card->StoreAll(*entries, &console.error)) {
        return kFailed;
    }
    *console.out << ImportedLine(entries->size(), "entry", "entries");
    return kDone;
}

int Clear(Console& console) {
    auto card = console.OpenCard(Access::Change);
    if (!card) {
        return kFailed;
    }
    return card->Clear(&console.error) ? kDone : kFailed;
}

// For CLI11 an empty string means the value is accepted, and any other string is the error shown.
// ParseLocation is called just for its verdict: the text itself is kept and parsed again when the
// command runs.
CLI::Validator Location() {
    return CLI::Validator(
        [](std::string& text) {
            return ParseLocation(text) ? std::string()
                                       : "takes a location from 1 to " +
                                             std::to_string(handset::sim::kMaxLocations) +
                                             ", not \"" + handset::utf8::Excerpt(text) + "\"";
        },
        "");
}

} // namespace

void AddSimCommands(vantorel::cli::CommandLine& line, Console& console) {
    CLI::App* sim = line.App().add_subcommand(
        "sim", "the device's SIM card (a handset running on the device is told of each change)");
    sim->require_subcommand(1);

    auto json = std::make_shared<bool>(false);
    CLI::App* list = sim->add_subcommand("list", "the SIM card's entries by location");
    vantorel::cli::Once(list->add_flag("--json", *json, "one JSON object a line"));
    line.OnRun(list, [json, &console] { return List(*json, console); });

    struct StoreArgs {
        // Absent when --at was not given, which is different from any location a user can type.
        std::optional<std::string> at;
        std::string name, number;
    };
    auto store = std::make_shared<StoreArgs>();
    CLI::App* storeCommand =
        sim->add_subcommand("store", "an entry at LOC, or in the first free location");
    storeCommand->add_option("--at", store->at, "the location")
        ->type_name("LOC")
        ->check(Location());
    storeCommand->add_option("NAME", store->name, "the name (quote a name with spaces)")
        ->required();
    storeCommand->add_option("NUMBER", store->number, "the number")->required();
    line.OnRun(storeCommand, [store, &console] {
        // An absent location asks for the first free one. A text that failed to parse would turn
        // into the same request without a word, so --at depends on the Location() check attached
        // to it above.
        return Store(NewEntry{store->at ? ParseLocation(*store->at) : std::nullopt, store->name,
                              store->number},
                     console);
    });

    auto location = std::make_shared<std::string>();
    CLI::App* deleteCommand = sim->add_subcommand("delete", "empty a location");
    deleteCommand->add_option("LOC", *location, "the location")->required()->check(Location());
    // ParseLocation's result is used without a test, which holds only because the LOC argument is
    // required and has passed Location().
    line.OnRun(deleteCommand,
               [location, &console] { return Delete(*ParseLocation(*location), console); });

    auto file = std::make_shared<std::string>();
    CLI::App* importCommand = sim->add_subcommand(
        "import", "entries of a vCard file (.vcf: the name and the mobile, else home, else work "
                  "number of each card) or of a CSV file (name,number a line; a header may name "
                  "the columns name, number, location), all or none");
    importCommand->add_option("FILE", *file, "the file; - reads standard input")
        ->required()
        ->check(vantorel::cli::InputFile());
    line.OnRun(importCommand, [file, &console] { return Import(*file, console); });

    CLI::App* clear = sim->add_subcommand("clear", "empty the card");
    line.OnRun(clear, [&console] { return Clear(console); });
}
