// sms receive | import | list.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <utility>

#include "commands.h"
#include "handset/clock.h"
#include "handset/utf8.h"
#include "inputs.h"

using handset::mapi::Folder;
using handset::mapi::StoredMessage;

namespace {

// The sender is stored as `"NAME" <ADDRESS>` or as the address alone, and read back by
// the first '<' and '>' and the outer quotes: a quote or an angle bracket inside either
// part would make the message seem to come from another number.
bool CarriesSenderPart(const std::string& part) {
    return part.find_first_of("\"<>") == std::string::npos;
}

// The handset reads a sender's first 255 characters and at most 50 of its address: a
// longer text would lose the address, a longer address would be cut to another number.
constexpr size_t kSenderCharacters = 255;
constexpr size_t kAddressCharacters = 50;

// Counts UTF-16 units, not bytes or visible characters: "é" as a single code point is 2 bytes in
// UTF-8 but counts 1, and an emoji beyond the basic plane counts 2. The limits above are compared
// with this count.
size_t Characters(const std::string& text) {
    return handset::utf8::Utf16FromUtf8(text).size();
}

// Why the sender made of `name` and `address` would not read back as that address,
// naming the part at fault by its label; empty when it reads back.
std::string SenderFault(const std::optional<std::string>& name, const std::string& address,
                        const char* nameLabel, const char* addressLabel) {
    if (!CarriesSenderPart(address) || (name && !CarriesSenderPart(*name))) {
        // The address is looked at first, so when both parts hold a forbidden character the
        // message names the address.
        return std::string(CarriesSenderPart(address) ? nameLabel : addressLabel) +
               " cannot hold '\"', '<' or '>': the message would seem to come from another "
               "number";
    }
    // Tested before the combined length, and also when there is no name. An address alone then
    // needs no further test, since 50 is well below 255.
    if (Characters(address) > kAddressCharacters) {
        return std::string(addressLabel) + " is longer than the " +
               std::to_string(kAddressCharacters) +
               " characters the handset reads of an address: a reply would go to another number";
    }
    // The 5 are the characters around the two parts: the opening quote, the closing quote with a
    // space and '<', and the final '>'. With the 9 characters of +15550199 a name may have 241, as
    // 241 + 9 + 5 is exactly 255; 242 is refused.
    if (name && Characters(*name) + Characters(address) + 5 > kSenderCharacters) {
        return std::string(nameLabel) +
               " is too long: with the address the sender is longer than the " +
               std::to_string(kSenderCharacters) +
               " characters the handset reads, and a reply would lose the number";
    }
    return {};
}

// An imported sender split into its name and address; absent when it has neither form.
std::optional<std::pair<std::optional<std::string>, std::string>>
SplitSender(const std::string& sender) {
    // Without quotes or angle brackets the whole text is the address and there is no name.
    if (CarriesSenderPart(sender)) {
        return std::make_pair(std::optional<std::string>(), sender);
    }
    // The first `" <` ends the name. The shortest text with both frames, `"" <>`, has 5
    // characters, hence the size test. Quotes or brackets left over inside either part are not
    // noticed here: Import passes both parts to SenderFault, which refuses them.
    size_t close = sender.find("\" <");
    if (sender.size() < 5 || sender.front() != '"' || sender.back() != '>' ||
        close == std::string::npos) {
        return std::nullopt;
    }
    // For `"Ann" <+15550199>`, 17 characters long, close is 4: the name is the 3 characters from
    // position 1, and the address the 17 - 4 - 4 = 9 characters from position 7, without the final
    // '>'.
    return std::make_pair(std::optional<std::string>(sender.substr(1, close - 1)),
                          sender.substr(close + 3, sender.size() - close - 4));
}

struct ReceiveArgs {
    std::string from;
    std::optional<std::string> name;
    std::optional<std::string> at;
    std::string text;
};

// Checks the sender before the store is opened, so a refused one changes nothing. The result is
// kBadUsage and not kFailed, because the fault lies in the options typed.
int Receive(const ReceiveArgs& args, Console& console) {
    if (std::string fault = SenderFault(args.name, args.from, "--name", "--from"); !fault.empty()) {
        console.error = fault;
        return kBadUsage;
    }
    // Stays absent without --at, which leaves the arrival time to the store. A zero here would be
    // a real time, not a default.
    std::optional<uint64_t> at;
    if (args.at) {
        uint64_t ticks = 0;
        handset::clock::ParseIso8601(args.at->c_str(), &ticks); // checked while parsing
        at = ticks;
    }
    auto store = console.OpenStore(Access::Change);
    if (!store) {
        return kFailed;
    }
    return store->Receive(args.from, args.name, at, args.text, &console.error) ? kDone : kFailed;
}

// Works in three stages: read and parse the input, check every sender, and only then open the
// store and deliver. A bad sender in the last message therefore stops the import before the first
// is stored.
int Import(const std::string& file, Console& console) {
    std::string text;
    if (!vantorel::cli::ReadInput(file, &text, &console.error)) {
        return kFailed;
    }
    std::string why;
    auto messages = handset::mapi::ParseJsonLines(text, &why);
    if (!messages) {
        console.error = vantorel::cli::InputLabel(file) + ": " + why;
        return kFailed;
    }
    for (size_t i = 0; i < messages->size(); ++i) {
        // The second half of each pair is the message. One without a sender, such as a draft, has
        // no address that could be misread and skips the checks.
        const std::optional<std::string>& sender = (*messages)[i].second.sender;
        if (!sender) {
            continue;
        }
        // Counts messages from 1, as a user would; it is built here because both errors below
        // start with it.
        const std::string where =
            vantorel::cli::InputLabel(file) + ": message " + std::to_string(i + 1) + ": ";
        auto parts = SplitSender(*sender);
        if (!parts) {
            console.error = where + "the sender " + *sender +
                            " is neither an address nor \"NAME\" <ADDRESS>: it would seem to "
                            "come from another number";
            return kFailed;
        }
        // Imported senders have to meet the same rules as those of sms receive; only the labels
        // differ, naming the part of the sender instead of an option.
        if (std::string fault = SenderFault(parts->first, parts->second, "the sender's name",
                                            "the sender's address");
            !fault.empty()) {
            console.error = where + fault;
            return kFailed;
        }
    }
    auto store = console.OpenStore(Access::Change);
    if (!store) {
        return kFailed;
    }
    // Handed over in one call, so that the import can be all or none; the count is printed only
    // after it has succeeded.
    if (!store->DeliverAll(*messages, &console.error)) {
        return kFailed;
    }
    *console.out << ImportedLine(messages->size(), "message", "messages");
    return kDone;
}

// "\r\n" and "\n" shown as the two characters \n, so one message stays one line.
std::string OneLine(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops only the "\r" of a pair and leaves its "\n" to the next round, so "a\r\nb" gets
        // one mark and not two. A "\r" on its own gets a mark as well.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        if (text[i] == '\n' || text[i] == '\r') {
            out += "\\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// Names the other side of a message for the text list. A sender wins over recipients; otherwise
// the recipients are joined, for example "to Ann <+15550100>, +15550101", where the second has no
// name.
std::string Party(const StoredMessage& message) {
    if (message.sender) {
        return *message.sender;
    }
    std::string to = "to ";
    for (size_t i = 0; i < message.recipients.size(); ++i) {
        const auto& recipient = message.recipients[i];
        to += (i ? ", " : "") + (recipient.name ? *recipient.name + " <" + recipient.address + ">"
                                                : recipient.address);
    }
    // With no recipients `to` holds just its prefix, so a fixed text is returned instead.
    return message.recipients.empty() ? "(no sender)" : to;
}

// Prints a folder's messages in the order the store returns them; nothing is sorted here. The
// whole list is read before the first line is written, so a failure prints no part of it.
int List(Folder folder, bool json, Console& console) {
    auto store = console.OpenStore(Access::Read);
    if (!store) {
        return kFailed;
    }
    auto messages = store->List(folder, &console.error);
    if (!messages) {
        return kFailed;
    }
    std::ostream& out = *console.out;
    for (const StoredMessage& message : *messages) {
        if (json) {
            // The message's subject is its text, so that is what WithSegments measures. The JSON
            // keeps line breaks and flags as they are, without the shortening done for the text
            // lines below.
            out << WithSegments(handset::mapi::MessageLine(folder, message), message.subject)
                << '\n';
            continue;
        }
        // A message that was never delivered has no delivery time, so the time of its last change
        // stands in; with neither, the column shows "-".
        std::optional<uint64_t> time =
            message.deliveryTime ? message.deliveryTime : message.modificationTime;
        // A message without flags counts as read, as the program shows it.
        bool unread = message.flags && (*message.flags & 1) == 0;
        out << (time ? handset::mapi::FormatIso8601(*time) : std::string("-")) << "  "
            << (unread ? "unread" : "read  ") << "  " << Party(message) << "  "
            << OneLine(message.subject.value_or("(no text)"))
            << (message.notSent ? "  (not sent: " + *message.notSent + ")" : std::string())
            << '\n';
    }
    return kDone;
}

// Accepts the names that FolderFromName knows, by returning an empty string for them. The list
// handler converts the name again and relies on this check.
CLI::Validator FolderName() {
    return CLI::Validator(
        [](std::string& name) {
            return handset::mapi::FolderFromName(name)
                       ? std::string()
                       : "\"" + handset::utf8::Excerpt(name) +
                             "\" is none of inbox, drafts, outbox, sent, deleted";
        },
        "");
}

} // namespace

void AddSmsCommands(vantorel::cli::CommandLine& line, Console& console) {
    CLI::App* sms = line.App().add_subcommand("sms", "the messages in the device's store");
    sms->require_subcommand(1);

    // The parser fills this in after the function has returned, and the handler reads it later
    // still, so it is shared with the handler instead of being a local.
    auto receive = std::make_shared<ReceiveArgs>();
    CLI::App* receiveCommand =
        sms->add_subcommand("receive", "an incoming SMS into the Inbox, unread");
    receiveCommand->add_option("--from", receive->from, "the sender's address")
        ->required()
        ->type_name("ADDRESS")
        ->check(NotEmpty("needs an address"));
    receiveCommand->add_option("--name", receive->name, "the sender's name")->type_name("NAME");
    receiveCommand->add_option("--at", receive->at, "when it arrived (default: the device clock)")
        ->type_name("TIME")
        ->check(vantorel::cli::UtcTime());
    receiveCommand->add_option("TEXT", receive->text, "the message text (quote it)")->required();
    line.OnRun(receiveCommand, [receive, &console] { return Receive(*receive, console); });

    auto file = std::make_shared<std::string>();
    CLI::App* importCommand = sms->add_subcommand(
        "import", "messages from JSON Lines, one a line, all lines or none:\n"
                  "{\"folder\": \"inbox\"|\"drafts\"|\"outbox\"|\"sent\"|\"deleted\", \"subject\", "
                  "\"flags\",\n \"sender\", \"delivery_time\", \"modification_time\", "
                  "\"recipients\": [{\"name\", \"address\"}]}");
    importCommand->add_option("FILE", *file, "the JSON Lines file; - reads standard input")
        ->required()
        ->check(vantorel::cli::InputFile());
    line.OnRun(importCommand, [file, &console] { return Import(*file, console); });

    struct ListArgs {
        // The check on --folder runs only on a value that is given, so this default has to be a
        // name FolderFromName knows.
        std::string folder = "inbox";
        bool json = false;
    };
    auto list = std::make_shared<ListArgs>();
    CLI::App* listCommand = sms->add_subcommand("list", "the messages of a folder, newest first");
    listCommand
        ->add_option("--folder", list->folder,
                     "inbox (the default), drafts, outbox, sent or deleted")
        ->check(FolderName());
    vantorel::cli::Once(listCommand->add_flag("--json", list->json,
                                              "one JSON object a line, as import reads them"));
    // The folder is taken from the optional without a test: the name is either the default or one
    // that FolderName() let through.
    line.OnRun(listCommand, [list, &console] {
        return List(*handset::mapi::FolderFromName(list->folder), list->json, console);
    });
}
