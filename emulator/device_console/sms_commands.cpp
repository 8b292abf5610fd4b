// sms receive | import | list.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <utility>

#include "arguments.h"
#include "commands.h"
#include "handset/clock.h"
#include "handset/utf8.h"

using handset::mapi::Folder;
using handset::mapi::StoredMessage;

namespace {

// A line of an import holds one message; a longer one is not a message file (or is
// /dev/zero), and is refused before it fills the memory.
constexpr size_t kMaxImportLine = 1 << 20;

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

size_t Characters(const std::string& text) {
    return handset::utf8::Utf16FromUtf8(text).size();
}

// Why the sender made of `name` and `address` would not read back as that address,
// naming the part at fault by its label; empty when it reads back.
std::string SenderFault(const std::optional<std::string>& name, const std::string& address,
                        const char* nameLabel, const char* addressLabel) {
    if (!CarriesSenderPart(address) || (name && !CarriesSenderPart(*name))) {
        return std::string(CarriesSenderPart(address) ? nameLabel : addressLabel) +
               " cannot hold '\"', '<' or '>': the message would seem to come from another "
               "number";
    }
    if (Characters(address) > kAddressCharacters) {
        return std::string(addressLabel) + " is longer than the " +
               std::to_string(kAddressCharacters) +
               " characters the handset reads of an address: a reply would go to another number";
    }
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
    if (CarriesSenderPart(sender)) {
        return std::make_pair(std::optional<std::string>(), sender);
    }
    size_t close = sender.find("\" <");
    if (sender.size() < 5 || sender.front() != '"' || sender.back() != '>' ||
        close == std::string::npos) {
        return std::nullopt;
    }
    return std::make_pair(std::optional<std::string>(sender.substr(1, close - 1)),
                          sender.substr(close + 3, sender.size() - close - 4));
}

// Reads an import file ("-": standard input) whole; false with `error` when it is not a
// regular file or a line is too long.
bool ReadImport(const std::string& file, std::string* text, std::string* error) {
    std::ifstream opened;
    std::istream* in = &std::cin;
    if (file != "-") {
        std::error_code ec;
        std::filesystem::file_status status = std::filesystem::status(file, ec);
        if (ec) {
            *error = "cannot read " + file + ": " + ec.message();
            return false;
        }
        if (!std::filesystem::is_regular_file(status)) {
            *error = file + " is not a regular file: sms import reads a file or standard input (-)";
            return false;
        }
        opened.open(file, std::ios::binary);
        if (!opened) {
            *error = "cannot read " + file;
            return false;
        }
        in = &opened;
    }
    const std::string name = file == "-" ? "standard input" : file;
    size_t lineStart = 0;
    size_t lineNumber = 1;
    char chunk[65536];
    while (in->read(chunk, sizeof chunk) || in->gcount() > 0) {
        text->append(chunk, static_cast<size_t>(in->gcount()));
        size_t end;
        while ((end = text->find('\n', lineStart)) != std::string::npos) {
            if (end - lineStart > kMaxImportLine) {
                break;
            }
            lineStart = end + 1;
            ++lineNumber;
        }
        if (text->size() - lineStart > kMaxImportLine) {
            *error = name + ":" + std::to_string(lineNumber) + ": line longer than " +
                     std::to_string(kMaxImportLine) + " bytes";
            return false;
        }
    }
    if (in->bad()) {
        *error = "cannot read " + name;
        return false;
    }
    return true;
}

int Receive(const std::vector<std::string>& words, const StoreOpener& open, std::string* error) {
    Arguments args;
    if (!args.Parse(words, {"--from", "--name", "--at"}, {}, error)) {
        return kBadUsage;
    }
    std::optional<std::string> from = args.Value("--from");
    if (!from || from->empty()) {
        *error = "sms receive needs --from ADDRESS";
        return kBadUsage;
    }
    if (args.Positional().size() != 1) {
        *error = "sms receive takes the message text as one argument (quote it)";
        return kBadUsage;
    }
    std::optional<std::string> name = args.Value("--name");
    if (std::string fault = SenderFault(name, *from, "--name", "--from"); !fault.empty()) {
        *error = fault;
        return kBadUsage;
    }
    std::optional<uint64_t> at;
    if (std::optional<std::string> text = args.Value("--at")) {
        uint64_t ticks;
        if (!handset::clock::ParseIso8601(text->c_str(), &ticks)) {
            *error = "--at must be an ISO 8601 UTC time like 2024-03-05T10:00:00Z";
            return kBadUsage;
        }
        at = ticks;
    }
    auto store = open(error);
    if (!store) {
        return kFailed;
    }
    return store->Receive(*from, name, at, args.Positional()[0], error) ? kDone : kFailed;
}

int Import(const std::vector<std::string>& words, const StoreOpener& open, std::string* error) {
    Arguments args;
    if (!args.Parse(words, {}, {}, error)) {
        return kBadUsage;
    }
    if (args.Positional().size() != 1) {
        *error = "sms import takes one file of JSON Lines";
        return kBadUsage;
    }
    const std::string& file = args.Positional()[0];
    std::string text;
    if (!ReadImport(file, &text, error)) {
        return kFailed;
    }
    std::string why;
    auto messages = handset::mapi::ParseJsonLines(text, &why);
    if (!messages) {
        *error = file + ": " + why;
        return kFailed;
    }
    for (size_t i = 0; i < messages->size(); ++i) {
        const std::optional<std::string>& sender = (*messages)[i].second.sender;
        if (!sender) {
            continue;
        }
        const std::string where = file + ": message " + std::to_string(i + 1) + ": ";
        auto parts = SplitSender(*sender);
        if (!parts) {
            *error = where + "the sender " + *sender +
                     " is neither an address nor \"NAME\" <ADDRESS>: it would seem to come from"
                     " another number";
            return kFailed;
        }
        if (std::string fault = SenderFault(parts->first, parts->second, "the sender's name",
                                            "the sender's address");
            !fault.empty()) {
            *error = where + fault;
            return kFailed;
        }
    }
    auto store = open(error);
    if (!store) {
        return kFailed;
    }
    return store->DeliverAll(*messages, error) ? kDone : kFailed;
}

// "\r\n" and "\n" shown as the two characters \n, so one message stays one line.
std::string OneLine(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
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
    return message.recipients.empty() ? "(no sender)" : to;
}

int List(const std::vector<std::string>& words, const StoreOpener& open, std::ostream& out,
         std::string* error) {
    Arguments args;
    if (!args.Parse(words, {"--folder"}, {"--json"}, error)) {
        return kBadUsage;
    }
    if (!args.Positional().empty()) {
        *error = "sms list takes no argument but its options";
        return kBadUsage;
    }
    Folder folder = Folder::Inbox;
    if (std::optional<std::string> name = args.Value("--folder")) {
        std::optional<Folder> named = handset::mapi::FolderFromName(*name);
        if (!named) {
            *error = "--folder must be one of inbox, drafts, outbox, sent, deleted";
            return kBadUsage;
        }
        folder = *named;
    }
    auto store = open(error);
    if (!store) {
        return kFailed;
    }
    auto messages = store->List(folder, error);
    if (!messages) {
        return kFailed;
    }
    for (const StoredMessage& message : *messages) {
        if (args.Has("--json")) {
            out << handset::mapi::MessageLine(folder, message) << '\n';
            continue;
        }
        std::optional<uint64_t> time =
            message.deliveryTime ? message.deliveryTime : message.modificationTime;
        // A message without flags counts as read, as the program shows it.
        bool unread = message.flags && (*message.flags & 1) == 0;
        out << (time ? handset::mapi::FormatIso8601(*time) : std::string("-")) << "  "
            << (unread ? "unread" : "read  ") << "  " << Party(message) << "  "
            << OneLine(message.subject.value_or("(no text)")) << '\n';
    }
    return kDone;
}

} // namespace

int SmsCommand(const std::vector<std::string>& words, const StoreOpener& open, std::ostream& out,
               std::string* error) {
    if (words.empty()) {
        *error = "sms needs a command: receive, import or list";
        return kBadUsage;
    }
    std::vector<std::string> rest(words.begin() + 1, words.end());
    if (words[0] == "receive") {
        return Receive(rest, open, error);
    }
    if (words[0] == "import") {
        return Import(rest, open, error);
    }
    if (words[0] == "list") {
        return List(rest, open, out, error);
    }
    *error = "unknown sms command " + words[0] + " (receive, import, list)";
    return kBadUsage;
}
