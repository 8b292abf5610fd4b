// sim list | store | delete | import | clear.
#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "arguments.h"
#include "commands.h"
#include "contacts_import.h"

using handset::sim::NewEntry;
using handset::sim::SimEntry;

namespace {

std::optional<int> ParseLocation(const std::string& text) {
    int location = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), location);
    if (ec != std::errc() || end != text.data() + text.size() || location < 1 ||
        location > handset::sim::kMaxLocations) {
        return std::nullopt;
    }
    return location;
}

int List(const std::vector<std::string>& words, const CardOpener& open, std::ostream& out,
         std::string* error) {
    Arguments args;
    if (!args.Parse(words, {}, {"--json"}, error)) {
        return kBadUsage;
    }
    if (!args.Positional().empty()) {
        *error = "sim list takes no argument but --json";
        return kBadUsage;
    }
    auto card = open(error);
    if (!card) {
        return kFailed;
    }
    auto entries = card->List(error);
    std::optional<int> locations = entries ? card->Locations(error) : std::nullopt;
    if (!locations) {
        return kFailed;
    }
    for (const SimEntry& entry : *entries) {
        if (args.Has("--json")) {
            out << nlohmann::json{{"location", entry.location},
                                  {"name", entry.name},
                                  {"number", entry.number}}
                       .dump()
                << '\n';
        } else {
            out << entry.location << "  " << entry.name << "  " << entry.number << '\n';
        }
    }
    if (!args.Has("--json")) {
        out << entries->size() << " of " << *locations << " locations used\n";
    }
    return kDone;
}

int Store(const std::vector<std::string>& words, const CardOpener& open, std::ostream& out,
          std::string* error) {
    Arguments args;
    if (!args.Parse(words, {"--at"}, {}, error)) {
        return kBadUsage;
    }
    if (args.Positional().size() != 2) {
        *error = "sim store takes a NAME and a NUMBER (quote a name with spaces)";
        return kBadUsage;
    }
    NewEntry entry{std::nullopt, args.Positional()[0], args.Positional()[1]};
    if (std::optional<std::string> at = args.Value("--at")) {
        entry.location = ParseLocation(*at);
        if (!entry.location) {
            *error = "--at takes a location from 1, not \"" + *at + "\"";
            return kBadUsage;
        }
    }
    auto card = open(error);
    if (!card) {
        return kFailed;
    }
    std::optional<int> stored = card->Store(entry, error);
    if (!stored) {
        return kFailed;
    }
    out << "stored at location " << *stored << '\n';
    return kDone;
}

int Delete(const std::vector<std::string>& words, const CardOpener& open, std::string* error) {
    Arguments args;
    if (!args.Parse(words, {}, {}, error)) {
        return kBadUsage;
    }
    std::optional<int> location =
        args.Positional().size() == 1 ? ParseLocation(args.Positional()[0]) : std::nullopt;
    if (!location) {
        *error = "sim delete takes one LOCATION, a number from 1";
        return kBadUsage;
    }
    auto card = open(error);
    if (!card) {
        return kFailed;
    }
    return card->Delete(*location, error) ? kDone : kFailed;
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
        const std::string& number = !contact.mobile.empty() ? contact.mobile
                                    : !contact.home.empty() ? contact.home
                                                            : contact.work;
        if (number.empty()) {
            continue;
        }
        NewEntry entry{std::nullopt, contact.fileAs, number};
        if (std::string problem = handset::sim::EntryProblem(entry); !problem.empty()) {
            *error = "card " + std::to_string(i + 1) + " (" + contact.fileAs + "): " + problem;
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool IsVCard(const std::string& file, const std::string& text) {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    return lower(std::filesystem::path(file).extension().string()) == ".vcf" ||
           lower(text.substr(0, 64)).find("begin:vcard") != std::string::npos;
}

int Import(const std::vector<std::string>& words, const CardOpener& open, std::ostream& out,
           std::string* error) {
    Arguments args;
    if (!args.Parse(words, {}, {}, error)) {
        return kBadUsage;
    }
    if (args.Positional().size() != 1) {
        *error = "sim import takes one FILE (.vcf or CSV)";
        return kBadUsage;
    }
    const std::string& file = args.Positional()[0];
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = "cannot read " + file;
        return kFailed;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    auto entries = IsVCard(file, text.str()) ? EntriesOfVCards(text.str(), &why)
                                             : handset::sim::ParseCsv(text.str(), &why);
    if (!entries) {
        *error = file + ": " + why;
        return kFailed;
    }
    auto card = open(error);
    if (!card) {
        return kFailed;
    }
    if (!card->StoreAll(*entries, error)) {
        return kFailed;
    }
    out << "imported " << entries->size() << " entries\n";
    return kDone;
}

int Clear(const std::vector<std::string>& words, const CardOpener& open, std::string* error) {
    if (!words.empty()) {
        *error = "sim clear takes no argument";
        return kBadUsage;
    }
    auto card = open(error);
    if (!card) {
        return kFailed;
    }
    return card->Clear(error) ? kDone : kFailed;
}

} // namespace

int SimCommand(const std::vector<std::string>& words, const CardOpener& open, std::ostream& out,
               std::string* error) {
    if (words.empty()) {
        *error = "sim needs a command: list, store, delete, import or clear";
        return kBadUsage;
    }
    std::vector<std::string> rest(words.begin() + 1, words.end());
    if (words[0] == "list") {
        return List(rest, open, out, error);
    }
    if (words[0] == "store") {
        return Store(rest, open, out, error);
    }
    if (words[0] == "delete") {
        return Delete(rest, open, error);
    }
    if (words[0] == "import") {
        return Import(rest, open, out, error);
    }
    if (words[0] == "clear") {
        return Clear(rest, open, error);
    }
    *error = "unknown sim command " + words[0] + " (list, store, delete, import, clear)";
    return kBadUsage;
}
