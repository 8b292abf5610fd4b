// The host's side of the store: delivering, importing and listing messages, stores.
#include "handset/message_store.h"

#include <cemapi.h>
#include <sqlite3.h>

#include <algorithm>

#include "buffers.h"
#include "database.h"
#include "handset/clock.h"
#include "host_store.h"
#include "line_queue.h"
#include "message_rows.h"
#include "object.h"
#include "schema.h"
#include "text.h"

// Declared outside the namespace because the definition has global scope. It must be
// zero-terminated JSON Lines text, since PopulateDemo passes it on as a string_view.
extern const char kDemoMessages[];

namespace handset::mapi {
namespace {

// The demonstration's newest message arrived this long before the device's now.
constexpr uint64_t kDemoNewestAge = 25ull * 60 * 10'000'000;

// Absent stays absent and empty stays empty; only the encoding changes. Utf8 is the way back.
std::optional<std::u16string> Utf16(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return Utf16FromUtf8(*text);
}

std::optional<std::string> Utf8(const std::optional<std::u16string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return Utf8FromUtf16(*text);
}

// NOCASE folds ASCII letters, so a store named "sms" is found as well. Among several, the lowest
// position wins, then the lowest id. The position is returned for AddStore, which places a store
// in front of this one.
HRESULT FindSmsStore(Database& db, int64_t* storeId, int64_t* position) {
    HRESULT hr;
    Statement statement = db.Prepare("SELECT id, position FROM stores"
                                     " WHERE display_name = 'SMS' COLLATE NOCASE"
                                     " ORDER BY position, id LIMIT 1",
                                     &hr);
    if (FAILED(hr)) {
        return hr;
    }
    int rc = statement.Step();
    if (rc == SQLITE_DONE) {
        return MAPI_E_NOT_FOUND;
    }
    if (rc != SQLITE_ROW) {
        return db.ResultOf(rc);
    }
    *storeId = statement.Int64(0);
    *position = statement.Int64(1);
    return S_OK;
}

} // namespace

// Codes other than these two are explained by the connection's last message, so this has to run
// before another statement replaces it. The callers here still hold the mutex at that point.
std::string Describe(Database& db, HRESULT hr) {
    if (hr == MAPI_E_NOT_FOUND) {
        return "the device has no message store named SMS";
    }
    if (hr == MAPI_E_BUSY) {
        return "store.db is locked by another process";
    }
    return "store.db: " + db.LastMessage();
}

HRESULT FindSmsFolder(Database& db, Folder folder, int64_t* folderId) {
    int64_t storeId = 0, position = 0;
    if (HRESULT hr = FindSmsStore(db, &storeId, &position); FAILED(hr)) {
        return hr;
    }
    return FindFolder(db, storeId, kFolderKinds[static_cast<int>(folder)].tag, folderId);
}

// Database::Open reports through `created`, and the new object keeps the answer so that
// OpenDeviceStore can decide about the demonstration messages.
std::unique_ptr<MessageStore> MessageStore::Open(const std::filesystem::path& deviceRoot,
                                                 std::string* error) {
    HRESULT hr;
    bool created = false;
    std::shared_ptr<Database> db = Database::Open(deviceRoot / "store.db", &hr, error, &created);
    if (db == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<MessageStore>(new MessageStore(std::move(db), created));
}

// Connects without the `created` report and passes false, so this object doesn't present itself as
// having made the store. The busy text repeats the one in Describe, which can't be used without a
// Database.
std::unique_ptr<MessageStore> MessageStore::OpenOther(const std::filesystem::path& deviceRoot,
                                                      std::string* error) {
    HRESULT hr;
    std::shared_ptr<Database> db = Database::Connect(deviceRoot / "store.db", false, &hr, error);
    if (db == nullptr) {
        if (hr == MAPI_E_BUSY) {
            *error = "store.db is locked by another process";
        }
        return nullptr;
    }
    return std::unique_ptr<MessageStore>(new MessageStore(std::move(db), false));
}

MessageStore::~MessageStore() = default;

// Stores the whole batch in one transaction: the first failure returns before Commit is reached.
// An empty batch succeeds.
bool MessageStore::DeliverAll(const std::vector<std::pair<Folder, StoredMessage>>& messages,
                              std::string* error) {
    // Locked before the transaction is constructed, so it is unlocked after the transaction is
    // destroyed; its end, committed or not, happens under the lock.
    std::lock_guard guard(db_->Mutex());
    Transaction transaction(*db_);
    if (HRESULT hr = transaction.Begin(); FAILED(hr)) {
        return Fail(error, Describe(*db_, hr));
    }
    for (const auto& [folder, stored] : messages) {
        MessageData message;
        // Looked up for each message, as a batch may mix folders.
        if (HRESULT hr = FindSmsFolder(*db_, folder, &message.folderId); FAILED(hr)) {
            return Fail(error, Describe(*db_, hr));
        }
        message.subject = Utf16(stored.subject);
        message.flags = stored.flags;
        message.sender = Utf16(stored.sender);
        message.deliveryTime = stored.deliveryTime;
        message.modificationTime = stored.modificationTime;
        // StoredMessage has no status, so each delivered message is marked as an SMS here.
        message.status = MSGSTATUS_RECTYPE_SMS;
        std::vector<RecipientData> recipients;
        // A StoredRecipient carries only a name and an address; the address type and the recipient
        // type are therefore fixed.
        for (const StoredRecipient& recipient : stored.recipients) {
            recipients.push_back(
                {Utf16(recipient.name), Utf16FromUtf8(recipient.address), u"SMS", MAPI_TO});
        }
        int64_t id;
        if (HRESULT hr = InsertMessage(*db_, message, recipients, &id); FAILED(hr)) {
            return Fail(error, Describe(*db_, hr));
        }
    }
    if (HRESULT hr = transaction.Commit(); FAILED(hr)) {
        return Fail(error, Describe(*db_, hr));
    }
    return true;
}

bool MessageStore::Deliver(Folder folder, const StoredMessage& message, std::string* error) {
    return DeliverAll({{folder, message}}, error);
}

// Builds an Inbox message out of its parts. With the name Home and the address 123 the sender
// becomes "Home" <123>; without a name it is the bare address.
bool MessageStore::Receive(const std::string& from, const std::optional<std::string>& name,
                           std::optional<uint64_t> at, const std::string& text,
                           std::string* error) {
    if (from.empty()) {
        return Fail(error, "the sender's address is empty");
    }
    StoredMessage message;
    message.subject = text;
    // Zero means that MSGFLAG_READ is not set: the message arrives unread.
    message.flags = 0;
    message.sender = name ? "\"" + *name + "\" <" + from + ">" : from;
    message.deliveryTime = at ? *at : clock::Now();
    // Copied rather than read from the clock again, so both times are equal to the tick.
    message.modificationTime = message.deliveryTime;
    return Deliver(Folder::Inbox, message, error);
}

std::optional<bool> MessageStore::Holds(Folder folder, const std::optional<std::string>& sender,
                                        uint64_t at, const std::string& text, std::string* error) {
    std::lock_guard guard(db_->Mutex());
    int64_t folderId;
    HRESULT hr = FindSmsFolder(*db_, folder, &folderId);
    if (FAILED(hr)) {
        Fail(error, Describe(*db_, hr));
        return std::nullopt;
    }
    Statement statement = db_->Prepare("SELECT 1 FROM messages WHERE folder_id = ?1"
                                       " AND delivery_time = ?2 AND subject = ?3"
                                       " AND (?4 IS NULL OR sender = ?4) LIMIT 1",
                                       &hr);
    if (FAILED(hr)) {
        Fail(error, Describe(*db_, hr));
        return std::nullopt;
    }
    statement.Bind(1, folderId);
    statement.Bind(2, static_cast<int64_t>(at));
    statement.Bind(3, std::u16string_view(Utf16FromUtf8(text)));
    statement.Bind(4, Utf16(sender));
    int rc = statement.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        Fail(error, Describe(*db_, db_->ResultOf(rc)));
        return std::nullopt;
    }
    return rc == SQLITE_ROW;
}

bool MessageStore::ReceiveOnce(const std::string& from, uint64_t at, const std::string& text,
                               bool* already, std::string* error) {
    *already = false;
    std::lock_guard guard(db_->Mutex());
    Transaction transaction(*db_);
    if (HRESULT hr = transaction.Begin(); FAILED(hr)) {
        return Fail(error, Describe(*db_, hr));
    }
    std::optional<bool> held = Holds(Folder::Inbox, from, at, text, error);
    if (!held) {
        return false;
    }
    if (*held) {
        *already = true;
        return true;
    }
    if (!Receive(from, std::nullopt, at, text, error)) {
        return false;
    }
    // A page broken elsewhere in the file lets the insert through, but not the owner's
    // next listing: such a store keeps the delivery out. The file is checked whole once
    // while it stays open; each delivery reads its message back from the pages it wrote.
    HRESULT hr;
    if (!checked_) {
        Statement check = db_->Prepare("PRAGMA quick_check(1)", &hr);
        if (FAILED(hr)) {
            return Fail(error, Describe(*db_, hr));
        }
        int rc = check.Step();
        if (rc != SQLITE_ROW) {
            return Fail(error, Describe(*db_, db_->ResultOf(rc)));
        }
        if (std::string verdict = check.Text(0); verdict != "ok") {
            return Fail(error, "store.db is damaged (" + verdict + ")");
        }
    }
    // The message is the newest row: the write transaction is this one's.
    Statement back = db_->Prepare("SELECT subject, sender, delivery_time FROM messages"
                                  " WHERE id = (SELECT max(id) FROM messages)",
                                  &hr);
    if (FAILED(hr)) {
        return Fail(error, Describe(*db_, hr));
    }
    int rc = back.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        return Fail(error, Describe(*db_, db_->ResultOf(rc)));
    }
    if (rc == SQLITE_DONE || back.Text(0) != text || back.Text(1) != from ||
        back.Int64(2) != static_cast<int64_t>(at)) {
        return Fail(error, "store.db is damaged (the message written cannot be read back)");
    }
    if (hr = transaction.Commit(); FAILED(hr)) {
        return Fail(error, Describe(*db_, hr));
    }
    checked_ = true;
    return true;
}

bool MessageStore::ImportJsonLines(std::string_view text, std::string* error) {
    auto messages = ParseJsonLines(text, error);
    return messages && DeliverAll(*messages, error);
}

// Stops at the first bad line. Text with no messages gives an empty list, not nullopt, and its
// import succeeds.
std::optional<std::vector<std::pair<Folder, StoredMessage>>> ParseJsonLines(std::string_view text,
                                                                            std::string* error) {
    std::vector<std::pair<Folder, StoredMessage>> messages;
    size_t lineNumber = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line break: find then gives npos, substr takes the rest, and
        // the emptied view ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank lines are skipped, so the number in an error is the one an editor
        // shows.
        ++lineNumber;
        // A carriage return from a CRLF file counts as blank here, and at the end of a message it
        // is whitespace to the JSON parser.
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
            continue;
        }
        Folder folder;
        StoredMessage message;
        std::string why;
        if (!ParseMessageLine(line, &folder, &message, &why)) {
            Fail(error, "line " + std::to_string(lineNumber) + ": " + why);
            return std::nullopt;
        }
        messages.emplace_back(folder, std::move(message));
    }
    return messages;
}

std::unique_ptr<MessageStore> OpenDeviceStore(const std::filesystem::path& deviceRoot, bool demo,
                                              std::string* error) {
    std::unique_ptr<MessageStore> store = MessageStore::Open(deviceRoot, error);
    // The tests run left to right, so PopulateDemo is called only on a store that reports itself
    // as created and only when `demo` is set. If it fails, the opened store is released and the
    // caller gets its error.
    if (store && store->Created() && demo && !store->PopulateDemo(error)) {
        return nullptr;
    }
    return store;
}

std::optional<std::vector<StoredMessage>> MessageStore::List(Folder folder, std::string* error) {
    std::lock_guard guard(db_->Mutex());
    int64_t folderId;
    if (HRESULT hr = FindSmsFolder(*db_, folder, &folderId); FAILED(hr)) {
        Fail(error, Describe(*db_, hr));
        return std::nullopt;
    }
    std::vector<MessageData> found;
    {
        HRESULT hr;
        Statement statement = db_->Prepare(kListNewestFirst, &hr);
        if (FAILED(hr)) {
            Fail(error, Describe(*db_, hr));
            return std::nullopt;
        }
        statement.Bind(1, folderId);
        int rc;
        while ((rc = statement.Step()) == SQLITE_ROW) {
            found.emplace_back();
            ReadListed(statement, folderId, &found.back());
        }
        if (rc != SQLITE_DONE) {
            Fail(error, Describe(*db_, db_->ResultOf(rc)));
            return std::nullopt;
        }
    }
    std::vector<StoredMessage> messages;
    for (const MessageData& data : found) {
        StoredMessage message;
        message.subject = Utf8(data.subject);
        message.flags = data.flags;
        message.sender = Utf8(data.sender);
        message.deliveryTime = data.deliveryTime;
        message.modificationTime = data.modificationTime;
        if (folder == Folder::Outbox) {
            message.notSent = NotSentReason(*db_, data.id);
        }
        std::vector<RecipientData> recipients;
        if (HRESULT hr = LoadRecipients(*db_, data.id, &recipients); FAILED(hr)) {
            Fail(error, Describe(*db_, hr));
            return std::nullopt;
        }
        for (const RecipientData& recipient : recipients) {
            message.recipients.push_back(
                {Utf8(recipient.displayName), Utf8FromUtf16(recipient.address)});
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

// With beforeSms the new store is given the SMS store's current position, otherwise one past the
// highest. `hr` runs through the steps, each skipped after a failure, so the first failing code is
// the one described at the end.
bool MessageStore::AddStore(const std::string& name, bool beforeSms, std::string* error) {
    if (name.empty()) {
        return Fail(error, "a store needs a name");
    }
    std::lock_guard guard(db_->Mutex());
    Transaction transaction(*db_);
    HRESULT hr = transaction.Begin();
    int64_t position = 0;
    if (SUCCEEDED(hr) && beforeSms) {
        int64_t storeId;
        hr = FindSmsStore(*db_, &storeId, &position);
    }
    if (SUCCEEDED(hr) && !beforeSms) {
        // Positions 0, 1 and 2 give 3; with no stores max is NULL, coalesce makes it 0 and the
        // result is 1. An aggregate returns a row even for an empty table, so any other code is an
        // error.
        Statement last = db_->Prepare("SELECT coalesce(max(position), 0) + 1 FROM stores", &hr);
        if (SUCCEEDED(hr)) {
            int rc = last.Step();
            hr = rc == SQLITE_ROW ? S_OK : db_->ResultOf(rc);
            position = last.Int64(0);
        }
    }
    int64_t storeId;
    if (SUCCEEDED(hr)) {
        hr = InsertStore(*db_, Utf16FromUtf8(name), position, &storeId);
    }
    if (SUCCEEDED(hr)) {
        hr = transaction.Commit();
    }
    return SUCCEEDED(hr) || Fail(error, Describe(*db_, hr));
}

// Renames each store that bears the name, not just the first. The single UPDATE is atomic by
// itself and needs no Transaction.
bool MessageStore::RenameStore(const std::string& from, const std::string& to, std::string* error) {
    std::lock_guard guard(db_->Mutex());
    HRESULT hr;
    Statement statement =
        db_->Prepare("UPDATE stores SET display_name = ?2 WHERE display_name = ?1", &hr);
    if (SUCCEEDED(hr)) {
        statement.Bind(1, std::string_view(from));
        statement.Bind(2, std::u16string_view(Utf16FromUtf8(to))); // stored as valid UTF-8
        int rc = statement.Step();
        hr = rc == SQLITE_DONE ? S_OK : db_->ResultOf(rc);
    }
    // An UPDATE that matches nothing also ends with SQLITE_DONE, so only the change count shows
    // it. The count belongs to the connection's last write and must be read while the mutex is
    // held. Rows matched are counted even if the name stays the same.
    if (SUCCEEDED(hr) && sqlite3_changes(db_->Handle()) == 0) {
        return Fail(error, "no store is named \"" + from + "\"");
    }
    return SUCCEEDED(hr) || Fail(error, Describe(*db_, hr));
}

// Parses the built-in messages, moves their times as a group so that the newest looks recent, and
// delivers them in one batch.
bool MessageStore::PopulateDemo(std::string* error) {
    std::string why;
    auto messages = ParseJsonLines(kDemoMessages, &why);
    if (!messages) {
        return Fail(error, "demonstration messages, " + why);
    }
    // Both kinds of time count, so that no modification time ends up later than the intended
    // newest moment. An absent time counts as 0 and can't win.
    uint64_t newest = 0;
    for (const auto& [folder, message] : *messages) {
        newest = std::max({newest, message.deliveryTime.value_or(uint64_t{0}),
                           message.modificationTime.value_or(uint64_t{0})});
    }
    // Keep the spacing of the data, in whole minutes, but make the newest message a
    // recent one.
    constexpr int64_t kMinute = 60 * 10'000'000ll;
    // Signed, because the shift is negative when the data is newer than the device's clock.
    int64_t shift =
        static_cast<int64_t>(clock::Now() - kDemoNewestAge) - static_cast<int64_t>(newest);
    // Rounds down to a whole minute. As % keeps the dividend's sign, the added minute and second %
    // bring the remainder into 0 to 59 seconds and a fraction: a shift of 150 s loses 30 and
    // becomes 120, while -90 s also loses 30 and becomes -120. The newest time thus lands 25 to
    // just under 26 minutes before now.
    shift -= ((shift % kMinute) + kMinute) % kMinute;
    for (auto& [folder, message] : *messages) {
        for (std::optional<uint64_t>* time : {&message.deliveryTime, &message.modificationTime}) {
            // An absent time stays absent instead of becoming a shifted zero.
            if (*time) {
                **time = static_cast<uint64_t>(static_cast<int64_t>(**time) + shift);
            }
        }
    }
    return DeliverAll(*messages, error);
}

// Passes the count on, as LiveBuffers does, so that a host needs only the public header and not
// object.h or buffers.h.
size_t LiveInterfaces() {
    return LiveObjectCount();
}
size_t LiveBuffers() {
    return LiveBufferCount();
}

} // namespace handset::mapi
