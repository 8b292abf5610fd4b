// sms receive | import | list.
#include <fstream>
#include <sstream>

#include "arguments.h"
#include "commands.h"
#include "handset/clock.h"

using handset::mapi::Folder;
using handset::mapi::StoredMessage;

namespace {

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
    return store->Receive(*from, args.Value("--name"), at, args.Positional()[0], error) ? kDone
                                                                                        : kFailed;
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
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = "cannot read " + file;
        return kFailed;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    auto messages = handset::mapi::ParseJsonLines(text.str(), &why);
    if (!messages) {
        *error = file + ": " + why;
        return kFailed;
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
