// contacts list | add | import.
#include <sstream>
#include <span>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "contacts_import.h"
#include "handset/network.h"
#include "handset/utf8.h"
#include "inputs.h"

using handset::poom::StoredContact;

namespace {

// The contact's texts by the names the console gives them, as `add` takes them.
const std::pair<const char*, std::string StoredContact::*> kFields[] = {
    {"name", &StoredContact::fileAs},   {"first", &StoredContact::firstName},
    {"last", &StoredContact::lastName}, {"mobile", &StoredContact::mobile},
    {"home", &StoredContact::home},     {"work", &StoredContact::work},
};

int List(bool json, Console& console) {
    auto store = console.OpenContacts(Access::Read);
    if (!store) {
        return kFailed;
    }
    auto contacts = store->List(&console.error);
    if (!contacts) {
        return kFailed;
    }
    std::ostream& out = *console.out;
    for (const StoredContact& contact : *contacts) {
        if (json) {
            // An absent key is a text the contact lacks.
            nlohmann::ordered_json line = nlohmann::ordered_json::object();
            for (const auto& [key, field] : kFields) {
                if (!(contact.*field).empty()) {
                    line[key] = contact.*field;
                }
            }
            // Text that is not valid UTF-8 is printed with replacement characters.
            out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                << '\n';
            continue;
        }
        // One contact a line, whatever its texts hold.
        out << (contact.fileAs.empty() ? "(no name)"
                                       : handset::utf8::EscapeControls(contact.fileAs));
        for (const auto& [key, field] : std::span(kFields).subspan(3)) {
            if (!(contact.*field).empty()) {
                out << "  " << key << " " << handset::utf8::EscapeControls(contact.*field);
            }
        }
        out << '\n';
    }
    return kDone;
}

int Add(const StoredContact& contact, Console& console) {
    for (const auto& [key, field] : std::span(kFields).subspan(3)) {
        const std::string& number = contact.*field;
        if (std::string problem = handset::network::NumberProblem(number);
            !number.empty() && !problem.empty()) {
            console.error = std::string("--") + key + ": " + problem;
            return kBadUsage;
        }
    }
    auto store = console.OpenContacts(Access::Change);
    if (!store) {
        return kFailed;
    }
    return store->Add(contact, &console.error) ? kDone : kFailed;
}

int Import(const std::string& file, Console& console) {
    std::string text;
    if (!vantorel::cli::ReadInput(file, &text, &console.error)) {
        return kFailed;
    }
    std::istringstream in(text);
    std::vector<StoredContact> contacts;
    std::string why;
    if (!ReadVCardContacts(in, &contacts, &why)) {
        console.error = vantorel::cli::InputLabel(file) + ": " + why;
        return kFailed;
    }
    auto store = console.OpenContacts(Access::Change);
    if (!store) {
        return kFailed;
    }
    if (!store->AddAll(contacts, &console.error)) {
        return kFailed;
    }
    *console.out << ImportedLine(contacts.size(), "contact", "contacts");
    return kDone;
}

} // namespace

// Declares the subcommands and ties each to its function. The options are filled while the line is
// parsed and the functions run afterwards, when this call has long returned.
void AddContactsCommands(vantorel::cli::CommandLine& line, Console& console) {
    CLI::App* contacts = line.App().add_subcommand("contacts", "the phone's contacts");
    contacts->require_subcommand(1);

    // Shared ownership keeps the flag alive: the parser writes to it by reference and the lambda
    // reads it later, so a plain local would dangle. The contact and the file name below are held
    // the same way.
    auto json = std::make_shared<bool>(false);
    CLI::App* list = contacts->add_subcommand("list", "the contacts, in the order they were added");
    vantorel::cli::Once(list->add_flag("--json", *json, "one JSON object a line"));
    line.OnRun(list, [json, &console] { return List(*json, console); });

    auto contact = std::make_shared<StoredContact>();
    CLI::App* add = contacts->add_subcommand("add", "one more contact");
    // Matched to kFields by index, so both tables need the same length and order.
    const char* const help[] = {"the name the handset shows", "the first name",  "the last name",
                                "the mobile number",          "the home number", "the work number"};
    // Each option writes straight into its member of the shared contact through the member
    // pointer, as --mobile does into contact->mobile.
    for (size_t i = 0; i < std::size(kFields); ++i) {
        CLI::Option* option = add->add_option(std::string("--") + kFields[i].first,
                                              (*contact).*kFields[i].second, help[i])
                                  ->type_name("TEXT");
        // Index 0 is the name, the one text a new contact must have; the others stay empty when
        // not given.
        if (i == 0) {
            option->required()->check(NotEmpty("needs a name"));
        }
    }
    line.OnRun(add, [contact, &console] { return Add(*contact, console); });

    auto file = std::make_shared<std::string>();
    CLI::App* importCommand = contacts->add_subcommand(
        "import", "every card of a vCard file (2.1, 3.0, 4.0) or none: FN (else N) is the name; "
                  "a number goes by its type to mobile (cell), home or work, one without to the "
                  "first of them still free; faxes and pagers are left out");
    importCommand->add_option("FILE", *file, "the vCard file; - reads standard input")
        ->required()
        ->check(vantorel::cli::InputFile());
    line.OnRun(importCommand, [file, &console] { return Import(*file, console); });
}
