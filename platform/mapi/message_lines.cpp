// The JSON Lines form of a message, read by `sms import` and written by `sms list --json`.
#include <chrono>
#include <cinttypes>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "handset/clock.h"
#include "handset/message_store.h"
#include "handset/utf8.h"
#include "schema.h"

namespace handset::mapi {
namespace {

using nlohmann::json;

// Seconds in the 134,774 days from 1601-01-01 to 1970-01-01. FormatIso8601 subtracts it to get
// from ticks counted from 1601 to the Unix time that chrono works in.
constexpr int64_t kUnixEpochSeconds = 11'644'473'600; // from 1601-01-01
// A tick is 100 nanoseconds, so seven decimal digits hold a fraction of a second exactly.
constexpr uint64_t kTicksPerSecond = 10'000'000;

// FolderFromName pairs this list with kFolderKinds by index, while FolderName indexes kFolderKinds
// by the enum's own value. The two agree only as long as this order follows both the table and the
// enum's numbering.
constexpr Folder kFolders[] = {Folder::Inbox, Folder::Drafts, Folder::Outbox, Folder::SentItems,
                               Folder::DeletedItems};

bool Fail(std::string* error, std::string text) {
    *error = std::move(text);
    return false;
}

// A JSON null is no string and fails; a message lacks a property by leaving its key out. An empty
// string is a present value, and on failure *out keeps what it had.
bool ReadString(const json& value, const char* key, std::optional<std::string>* out,
                std::string* error) {
    if (!value.is_string()) {
        return Fail(error, std::string("\"") + key + "\" must be a string");
    }
    *out = value.get<std::string>();
    return true;
}

bool ReadTime(const json& value, const char* key, std::optional<uint64_t>* out,
              std::string* error) {
    uint64_t ticks;
    // The type is tested first because get<std::string>() throws on other JSON types.
    if (!value.is_string() || !clock::ParseIso8601(value.get<std::string>().c_str(), &ticks)) {
        return Fail(error, std::string("\"") + key +
                               "\" must be an ISO 8601 UTC time like 2024-03-05T10:00:00Z");
    }
    *out = ticks;
    return true;
}

// Flags may be written as signed or unsigned 32-bit numbers, and both end up as the same bits:
// 4294967295 and -1 each give -1. A number with a decimal point, even 1.0, is refused because the
// parser holds it as floating point.
bool ReadFlags(const json& value, std::optional<int32_t>* out, std::string* error) {
    if (value.is_number_unsigned() && value.get<uint64_t>() <= UINT32_MAX) {
        *out = static_cast<int32_t>(value.get<uint64_t>());
        return true;
    }
    // Negative numbers are taken here, since the parser holds only those without a minus sign as
    // unsigned.
    if (value.is_number_integer() && value.get<int64_t>() >= INT32_MIN &&
        value.get<int64_t>() <= INT32_MAX) {
        *out = static_cast<int32_t>(value.get<int64_t>());
        return true;
    }
    return Fail(error, "\"flags\" must be a 32-bit integer");
}

bool ReadRecipients(const json& value, std::vector<StoredRecipient>* out, std::string* error) {
    if (!value.is_array()) {
        return Fail(error, "\"recipients\" must be an array of {\"name\", \"address\"}");
    }
    for (const json& entry : value) {
        if (!entry.is_object()) {
            return Fail(error, "each recipient must be an object {\"name\", \"address\"}");
        }
        StoredRecipient recipient;
        std::optional<std::string> address;
        for (const auto& [key, field] : entry.items()) {
            if (key == "name") {
                if (!ReadString(field, "name", &recipient.name, error)) {
                    return false;
                }
            } else if (key == "address") {
                if (!ReadString(field, "address", &address, error)) {
                    return false;
                }
            } else {
                return Fail(error, "unknown recipient key \"" + utf8::Excerpt(key) + "\"");
            }
        }
        if (!address) {
            return Fail(error, "a recipient needs an \"address\"");
        }
        recipient.address = std::move(*address);
        out->push_back(std::move(recipient));
    }
    return true;
}

} // namespace

// The comparison is exact, so "Inbox" does not find inbox.
std::optional<Folder> FolderFromName(std::string_view name) {
    for (size_t i = 0; i < std::size(kFolders); ++i) {
        if (name == kFolderKinds[i].key) {
            return kFolders[i];
        }
    }
    return std::nullopt;
}

// The value is used as an index without a check, so `folder` must be one of the enumerators. The
// text belongs to the table and is not the caller's to free.
const char* FolderName(Folder folder) {
    return kFolderKinds[static_cast<int>(folder)].key;
}

bool ParseMessageLine(std::string_view line, Folder* folder, StoredMessage* message,
                      std::string* error) {
    json object = json::parse(line.begin(), line.end(), nullptr, false);
    if (object.is_discarded()) {
        return Fail(error, "not valid JSON");
    }
    if (!object.is_object()) {
        return Fail(error, "a message must be a JSON object");
    }
    *message = StoredMessage();
    bool haveFolder = false;
    for (const auto& [key, value] : object.items()) {
        bool ok;
        if (key == "folder") {
            std::optional<Folder> named;
            if (value.is_string()) {
                named = FolderFromName(value.get<std::string>());
            }
            if (!named) {
                return Fail(error, "\"folder\" must be one of inbox, drafts, outbox, sent, "
                                   "deleted");
            }
            *folder = *named;
            haveFolder = ok = true;
        } else if (key == "subject") {
            ok = ReadString(value, "subject", &message->subject, error);
        } else if (key == "sender") {
            ok = ReadString(value, "sender", &message->sender, error);
        } else if (key == "flags") {
            ok = ReadFlags(value, &message->flags, error);
        } else if (key == "delivery_time") {
            ok = ReadTime(value, "delivery_time", &message->deliveryTime, error);
        } else if (key == "modification_time") {
            ok = ReadTime(value, "modification_time", &message->modificationTime, error);
        } else if (key == "recipients") {
            ok = ReadRecipients(value, &message->recipients, error);
        } else if (key == "encoding" || key == "parts" || key == "not_sent") {
            ok = true; // what `sms list --json` tells of the line, not kept by an import
        } else {
            return Fail(error, "unknown key \"" + utf8::Excerpt(key) + "\"");
        }
        if (!ok) {
            return false;
        }
    }
    if (!haveFolder) {
        return Fail(error, "\"folder\" is missing");
    }
    return true;
}

std::string MessageLine(Folder folder, const StoredMessage& message) {
    nlohmann::ordered_json object;
    object["folder"] = FolderName(folder);
    if (message.subject) {
        object["subject"] = *message.subject;
    }
    if (message.flags) {
        object["flags"] = *message.flags;
    }
    if (message.sender) {
        object["sender"] = *message.sender;
    }
    if (message.deliveryTime) {
        object["delivery_time"] = FormatIso8601(*message.deliveryTime);
    }
    if (message.modificationTime) {
        object["modification_time"] = FormatIso8601(*message.modificationTime);
    }
    if (!message.recipients.empty()) {
        nlohmann::ordered_json recipients = nlohmann::ordered_json::array();
        for (const StoredRecipient& recipient : message.recipients) {
            nlohmann::ordered_json entry;
            if (recipient.name) {
                entry["name"] = *recipient.name;
            }
            entry["address"] = recipient.address;
            recipients.push_back(std::move(entry));
        }
        object["recipients"] = std::move(recipients);
    }
    if (message.notSent) {
        object["not_sent"] = *message.notSent;
    }
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

// 116444736000000000 ticks give 1970-01-01T00:00:00Z, and 5,000,000 more give
// 1970-01-01T00:00:00.5Z.
std::string FormatIso8601(uint64_t ticks) {
    using namespace std::chrono;
    // The cast comes before the subtraction because times before 1970 give a negative result,
    // which would wrap in unsigned arithmetic.
    auto seconds = static_cast<int64_t>(ticks / kTicksPerSecond) - kUnixEpochSeconds;
    uint64_t fraction = ticks % kTicksPerSecond;
    sys_seconds time{std::chrono::seconds(seconds)};
    // Rounds towards the past, so the time of day is not negative before 1970: -1 second is
    // 23:59:59 of the previous day.
    sys_days day = floor<days>(time);
    year_month_day date{day};
    hh_mm_ss clock{time - day};
    char text[48];
    int n = std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()));
    std::string out(text, static_cast<size_t>(n));
    if (fraction != 0) {
        char digits[8];
        // The padding keeps the digits' places: 500,000 ticks print as 0500000 and shorten to .05.
        // As the fraction is not zero, a digit other than 0 is there for the trimming to stop at.
        std::snprintf(digits, sizeof digits, "%07" PRIu64, fraction);
        std::string part(digits);
        part.erase(part.find_last_not_of('0') + 1);
        out += "." + part;
    }
    return out + "Z";
}

} // namespace handset::mapi
