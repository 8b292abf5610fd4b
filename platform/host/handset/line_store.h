// What a phone line keeps in the device's store: the messages it owes (submitted, in
// Outbox until every part to every recipient was accepted) and the identities of the
// received messages it stored but has not yet deleted from the phone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace handset::mapi {

class Database;

// A message in Outbox that the line has still to send.
struct OwedMessage {
    int64_t id = 0;
    std::u16string text;
    std::vector<std::string> recipients; // addresses, in order
    int reference = -1;                  // the concatenation reference, -1 until chosen
    std::vector<int> accepted;           // parts the phone accepted, per recipient
    std::string why;                     // why the last attempt failed
};

class LineStore {
  public:
    static std::unique_ptr<LineStore> Open(const std::filesystem::path& deviceRoot,
                                           std::string* error);
    ~LineStore();

    // The owed messages, oldest first.
    std::optional<std::vector<OwedMessage>> Owed(std::string* error);
    // Keeps the progress of an owed message: its reference, the accepted parts and why
    // the last attempt stopped (empty when it did not).
    bool Keep(const OwedMessage& message, std::string* error);
    // Every part was accepted: the message moves to Sent Items, sent `at`.
    bool MarkSent(int64_t id, uint64_t at, std::string* error);

    // Stores a received message in the Inbox, unread, together with its identity on the
    // phone; false (and nothing stored) when that identity was stored before.
    std::optional<bool> Receive(const std::string& identity, const std::string& from, uint64_t at,
                                const std::u16string& text, std::string* error);
    // Forgets the identities of messages no longer on the phone.
    bool KeepOnly(const std::set<std::string>& onPhone, std::string* error);

  private:
    explicit LineStore(std::shared_ptr<Database> db) : db_(std::move(db)) {}
    std::shared_ptr<Database> db_;
};

} // namespace handset::mapi
