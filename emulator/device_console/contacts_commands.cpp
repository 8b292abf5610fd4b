// contacts list | add | import.
#include <fstream>
#include <span>

#include <nlohmann/json.hpp>

#include "arguments.h"
#include "commands.h"
#include "contacts_import.h"

using handset::poom::StoredContact;

namespace {

// The contact's texts by the names the console gives them, as `add` takes them.
const std::pair<const char*, std::string StoredContact::*> kFields[] = {
    {"name", &StoredContact::fileAs},   {"first", &StoredContact::firstName},
    {"last", &StoredContact::lastName}, {"mobile", &StoredContact::mobile},
    {"home", &StoredContact::home},     {"work", &StoredContact::work},
};

int List(const std::vector<std::string>& words, const ContactsOpener& open, std::ostream& out,
         std::string* error) {
    Arguments args;
    if (!args.Parse(words, {}, {"--json"}, error)) {
        return kBadUsage;
    }
    if (!args.Positional().empty()) {
        *error = "contacts list takes no argument but --json";
        return kBadUsage;
    }
    auto store = open(error);
    if (!store) {
        return kFailed;
    }
    auto contacts = store->List(error);
    if (!contacts) {
        return kFailed;
    }
    for (const StoredContact& contact : *contacts) {
        if (args.Has("--json")) {
            // An absent key is a text the contact lacks.
            nlohmann::ordered_json line = nlohmann::ordered_json::object();
            for (const auto& [key, field] : kFields) {
                if (!(contact.*field).empty()) {
                    line[key] = contact.*field;
                }
            }
            out << line.dump() << '\n';
            continue;
        }
        out << (contact.fileAs.empty() ? "(no name)" : contact.fileAs);
        for (const auto& [key, field] : std::span(kFields).subspan(3)) {
            if (!(contact.*field).empty()) {
                out << "  " << key << " " << contact.*field;
            }
        }
        out << '\n';
    }
    return kDone;
}

int Add(const std::vector<std::string>& words, const ContactsOpener& open, std::string* error) {
    Arguments args;
    if (!args.Parse(words, {"--name", "--first", "--last", "--mobile", "--home", "--work"}, {},
                    error)) {
        return kBadUsage;
    }
    if (!args.Positional().empty()) {
        *error = "contacts add takes its texts as options (--name N --mobile M ...)";
        return kBadUsage;
    }
    StoredContact contact;
    for (const auto& [key, field] : kFields) {
        contact.*field = args.Value(std::string("--") + key).value_or("");
    }
    if (contact.fileAs.empty()) {
        *error = "contacts add needs --name NAME";
        return kBadUsage;
    }
    auto store = open(error);
    if (!store) {
        return kFailed;
    }
    return store->Add(contact, error) ? kDone : kFailed;
}

int Import(const std::vector<std::string>& words, const ContactsOpener& open, std::string* error) {
    Arguments args;
    if (!args.Parse(words, {}, {}, error)) {
        return kBadUsage;
    }
    if (args.Positional().size() != 1) {
        *error = "contacts import takes one vCard file";
        return kBadUsage;
    }
    const std::string& file = args.Positional()[0];
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = "cannot read " + file;
        return kFailed;
    }
    std::vector<StoredContact> contacts;
    std::string why;
    if (!ReadVCardContacts(in, &contacts, &why)) {
        *error = file + ": " + why;
        return kFailed;
    }
    auto store = open(error);
    if (!store) {
        return kFailed;
    }
    return store->AddAll(contacts, error) ? kDone : kFailed;
}

} // namespace

int ContactsCommand(const std::vector<std::string>& words, const ContactsOpener& open,
                    std::ostream& out, std::string* error) {
    if (words.empty()) {
        *error = "contacts needs a command: list, add or import";
        return kBadUsage;
    }
    std::vector<std::string> rest(words.begin() + 1, words.end());
    if (words[0] == "list") {
        return List(rest, open, out, error);
    }
    if (words[0] == "add") {
        return Add(rest, open, error);
    }
    if (words[0] == "import") {
        return Import(rest, open, error);
    }
    *error = "unknown contacts command " + words[0] + " (list, add, import)";
    return kBadUsage;
}
