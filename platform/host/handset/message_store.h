// The messaging store of a device as the host sees it: the device console and the
// tests deliver, import and list messages and add stores here, and read the live
// counts of the messaging objects and buffers that the program must release.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace handset::mapi {

class Database;

enum class Folder { Inbox, Drafts, Outbox, SentItems, DeletedItems };

// "inbox", "drafts", "outbox", "sent", "deleted".
std::optional<Folder> FolderFromName(std::string_view name);
const char* FolderName(Folder folder);

// Texts are UTF-8; an absent value is a property the message lacks.
struct StoredRecipient {
    std::optional<std::string> name;
    std::string address;
};

struct StoredMessage {
    std::optional<std::string> subject;
    std::optional<int32_t> flags;
    std::optional<std::string> sender;
    std::optional<uint64_t> deliveryTime; // FILETIME ticks
    std::optional<uint64_t> modificationTime;
    std::vector<StoredRecipient> recipients;
    // In Outbox: why the device's phone has not sent it yet (absent when it owes none).
    std::optional<std::string> notSent;
};

// The store.db of one device root. Every operation is one transaction: on failure
// (false, with a one-line `error`) the store is as it was.
class MessageStore {
  public:
    // Opens the device's store, making it on first use.
    static std::unique_ptr<MessageStore> Open(const std::filesystem::path& deviceRoot,
                                              std::string* error);
    // Another device's store, for a delivery from this one: a connection of its own,
    // closed with the object, and never a store made by the call.
    static std::unique_ptr<MessageStore> OpenOther(const std::filesystem::path& deviceRoot,
                                                   std::string* error);
    ~MessageStore();

    // Whether Open made the store (a new device).
    bool Created() const { return created_; }

    // Into the "SMS" store's folder.
    bool Deliver(Folder folder, const StoredMessage& message, std::string* error);
    bool DeliverAll(const std::vector<std::pair<Folder, StoredMessage>>& messages,
                    std::string* error);
    // An incoming SMS into the Inbox, unread. `name` goes with the address as
    // "\"name\" <address>"; `at` defaults to the device clock.
    bool Receive(const std::string& from, const std::optional<std::string>& name,
                 std::optional<uint64_t> at, const std::string& text, std::string* error);
    // A delivery of the network: Receive without a name, unless the Inbox holds the
    // message from `from` at `at` already (a delivery tried again after its sender was
    // stopped before it could forget it); `already` tells which. Before the delivery
    // commits, the first one since the store was opened checks the whole file, and every
    // one reads back what it wrote, so a damaged store takes nothing and says so.
    bool ReceiveOnce(const std::string& from, uint64_t at, const std::string& text, bool* already,
                     std::string* error);
    // Whether `folder` holds a message with `text` delivered at `at`, from `sender` when
    // one is given.
    std::optional<bool> Holds(Folder folder, const std::optional<std::string>& sender, uint64_t at,
                              const std::string& text, std::string* error);
    // JSON Lines (see ParseJsonLines); all lines or none.
    bool ImportJsonLines(std::string_view text, std::string* error);
    // A folder of the "SMS" store, newest first.
    std::optional<std::vector<StoredMessage>> List(Folder folder, std::string* error);
    // Another store with its five folders: last, or just before the first "SMS" store.
    bool AddStore(const std::string& name, bool beforeSms, std::string* error);
    // Renames every store called `from`.
    bool RenameStore(const std::string& from, const std::string& to, std::string* error);
    // The demonstration handset: the messages of emulator/demo/messages.jsonl, moved in
    // time so that the newest arrived a little before the device clock's now.
    bool PopulateDemo(std::string* error);

  private:
    MessageStore(std::shared_ptr<Database> db, bool created)
        : db_(std::move(db)), created_(created) {}
    std::shared_ptr<Database> db_;
    bool created_;
    bool checked_ = false; // the whole file was found intact by a delivery
};

// Opens the store of a device, making it on first use; a store made by this call
// is filled with the demonstration handset when `demo` is set.
std::unique_ptr<MessageStore> OpenDeviceStore(const std::filesystem::path& deviceRoot, bool demo,
                                              std::string* error);

// One message a line (ParseMessageLine), blank lines skipped. Errors name the line:
// "line 3: ...".
std::optional<std::vector<std::pair<Folder, StoredMessage>>> ParseJsonLines(std::string_view text,
                                                                            std::string* error);

// One import line: {"folder": "inbox", "subject": "...", "flags": 1, "sender": "...",
// "delivery_time": "2024-03-05T10:00:00Z", "modification_time": "...",
// "recipients": [{"name": "...", "address": "..."}]}; only "folder" is required.
bool ParseMessageLine(std::string_view line, Folder* folder, StoredMessage* message,
                      std::string* error);
// The same form, as `sms list --json` prints it.
std::string MessageLine(Folder folder, const StoredMessage& message);

// "2024-03-05T10:00:00Z" (fractions of a second only when present).
std::string FormatIso8601(uint64_t ticks);

// Messaging objects (interfaces) and MAPI buffers alive in this process, counted while
// fault injection watches (from the first faults::Clear or Add, as tests do).
size_t LiveInterfaces();
size_t LiveBuffers();

} // namespace handset::mapi
