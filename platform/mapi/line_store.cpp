// The phone line's records in the device's store, beside the messages they are about:
// line_outbox holds, for each message the line owes, its concatenation reference, the
// parts each recipient's phone accepted and why the last attempt stopped; line_received
// holds the identity on the phone of each message stored in the Inbox and not yet
// deleted from the phone, so that a crash between the two never stores it twice.
#include "handset/line_store.h"

#include <cemapi.h>
#include <sqlite3.h>

#include <sstream>

#include "database.h"
#include "handset/clock.h"
#include "host_store.h"
#include "line_queue.h"
#include "message_rows.h"
#include "objects.h"
#include "schema.h"
#include "text.h"

namespace handset::mapi {
namespace {

// IF NOT EXISTS lets this run at every open and before every queued message. A new line_outbox row
// needs only its message_id: the empty `accepted` reads back as zero parts for each recipient, and
// the empty `why` as a message still waiting.
constexpr const char* kLineTables =
    "CREATE TABLE IF NOT EXISTS line_outbox("
    " message_id INTEGER PRIMARY KEY REFERENCES messages(id) ON DELETE CASCADE,"
    " reference INTEGER NOT NULL DEFAULT -1,"
    " accepted TEXT NOT NULL DEFAULT '',"
    " why TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS line_received(identity TEXT PRIMARY KEY)";

// "2,0,1": the accepted parts of each recipient.
std::string JoinCounts(const std::vector<int>& counts) {
    std::string text;
    for (size_t i = 0; i < counts.size(); ++i) {
        text += (i ? "," : "") + std::to_string(counts[i]);
    }
    return text;
}

// Undoes JoinCounts and fits the result to the recipients: "2,0" for three recipients gives 2, 0,
// 0, and an empty text gives all zeros. Counts beyond the last recipient are dropped.
std::vector<int> SplitCounts(const std::string& text, size_t recipients) {
    std::vector<int> counts;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        counts.push_back(std::atoi(item.c_str()));
    }
    counts.resize(recipients, 0);
    return counts;
}

} // namespace

HRESULT EnsureLineTables(Database& db) {
    int rc = sqlite3_exec(db.Handle(), kLineTables, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? S_OK : db.ResultOf(rc);
}

// Stores a copy in Outbox, records the debt and deletes the draft in one transaction, so the
// message is never in Outbox without a line_outbox row, nor left in both folders. Each failure
// returns before Commit.
HRESULT QueueInOutbox(const StoreContext& context, const MessageData& message,
                      const std::vector<RecipientData>& recipients) {
    Database& db = *context.db;
    std::optional<int64_t> outbox = context.FolderOfKind(PR_IPM_OUTBOX_ENTRYID);
    if (!outbox) {
        return MAPI_E_NOT_FOUND;
    }
    // The INSERT into line_outbox below cannot be prepared without its table. It is made before
    // Begin, so it does not depend on this message being queued.
    if (HRESULT hr = EnsureLineTables(db); FAILED(hr)) {
        return hr;
    }
    Transaction transaction(db);
    if (HRESULT hr = transaction.Begin(); FAILED(hr)) {
        return hr;
    }
    // The copy is inserted as a new message, hence id 0, while `message` keeps the draft's id for
    // the delete at the end. Flags the program set are kept and only READ and SUBMIT are added;
    // with none set the result is UNSENT, FROMME, READ and SUBMIT, 0x2D.
    MessageData queued = message;
    queued.id = 0;
    queued.folderId = *outbox;
    // As a handset keeps a message it has submitted and not yet sent: one's own, read.
    queued.flags =
        message.flags.value_or(MSGFLAG_UNSENT | MSGFLAG_FROMME) | MSGFLAG_READ | MSGFLAG_SUBMIT;
    queued.modificationTime = clock::Now();
    queued.deliveryTime = queued.modificationTime;
    // A row without a sender is taken for one with recipients: a message opened from a listing
    // asks the listing for them only then.
    queued.sender.reset();
    int64_t id;
    if (HRESULT hr = InsertMessage(db, queued, recipients, &id); FAILED(hr)) {
        return hr;
    }
    HRESULT hr;
    {
        // Relies on the column defaults for the reference, the counts and the reason;
        // LineStore::Keep fills them in later. The block ends the statement before the draft is
        // deleted and the transaction commits.
        Statement owe = db.Prepare("INSERT INTO line_outbox(message_id) VALUES(?1)", &hr);
        if (FAILED(hr)) {
            return hr;
        }
        owe.Bind(1, id);
        if (int rc = owe.Step(); rc != SQLITE_DONE) {
            return db.ResultOf(rc);
        }
    }
    // A stored draft that is sent leaves its folder.
    if (message.id != 0) {
        if (hr = DeleteMessage(db, message.id); FAILED(hr)) {
            return hr;
        }
    }
    return transaction.Commit();
}

// Makes the tables at once, so that the methods of LineStore can query them without checking. On
// failure the result is null and `error` holds the text.
std::unique_ptr<LineStore> LineStore::Open(const std::filesystem::path& deviceRoot,
                                           std::string* error) {
    HRESULT hr;
    std::shared_ptr<Database> db = Database::Open(deviceRoot / "store.db", &hr, error);
    if (db == nullptr) {
        return nullptr;
    }
    // Declared after `db`, so on a failed return the mutex is unlocked before this reference to
    // the database is dropped. On success the LineStore holds the database, and the mutex with it.
    std::lock_guard guard(db->Mutex());
    if (hr = EnsureLineTables(*db); FAILED(hr)) {
        Fail(error, Describe(*db, hr));
        return nullptr;
    }
    return std::unique_ptr<LineStore>(new LineStore(std::move(db)));
}

LineStore::~LineStore() = default;

// Works in two passes: the first reads the debts, the second loads each message's recipients once
// the first statement has ended. An error at any point gives nothing instead of a partial list.
std::optional<std::vector<OwedMessage>> LineStore::Owed(std::string* error) {
    std::lock_guard guard(db_->Mutex());
    std::vector<OwedMessage> owed;
    std::vector<std::string> accepted; // of each, until its recipients are known
    HRESULT hr;
    {
        // The inner join leaves out a debt whose message no longer exists.
        Statement list = db_->Prepare("SELECT m.id, m.subject, o.reference, o.accepted, o.why"
                                      " FROM line_outbox o JOIN messages m ON m.id = o.message_id"
                                      " ORDER BY m.id",
                                      &hr);
        if (FAILED(hr)) {
            Fail(error, Describe(*db_, hr));
            return std::nullopt;
        }
        int rc;
        while ((rc = list.Step()) == SQLITE_ROW) {
            OwedMessage message;
            message.id = list.Int64(0);
            message.text = list.OptionalText16(1).value_or(u"");
            message.reference = static_cast<int>(list.Int64(2));
            accepted.push_back(list.Text(3));
            message.why = list.Text(4);
            owed.push_back(std::move(message));
        }
        // The loop also ends on an error, and only SQLITE_DONE says that every row was read.
        if (rc != SQLITE_DONE) {
            Fail(error, Describe(*db_, db_->ResultOf(rc)));
            return std::nullopt;
        }
    }
    for (size_t i = 0; i < owed.size(); ++i) {
        OwedMessage& message = owed[i];
        std::vector<RecipientData> recipients;
        if (hr = LoadRecipients(*db_, message.id, &recipients); FAILED(hr)) {
            Fail(error, Describe(*db_, hr));
            return std::nullopt;
        }
        for (const RecipientData& recipient : recipients) {
            message.recipients.push_back(Utf8FromUtf16(recipient.address));
        }
        // Counts belong to recipients by position, so the order LoadRecipients gives must stay the
        // same from one call to the next. The stored text does not say whose count is whose.
        message.accepted = SplitCounts(accepted[i], message.recipients.size());
    }
    return owed;
}

// Saves how far sending has come, for Owed to read after a restart. An UPDATE that matches no row
// also ends in SQLITE_DONE, so true does not prove that the message was still owed.
bool LineStore::Keep(const OwedMessage& message, std::string* error) {
    std::lock_guard guard(db_->Mutex());
    HRESULT hr;
    Statement update = db_->Prepare(
        "UPDATE line_outbox SET reference = ?2, accepted = ?3, why = ?4 WHERE message_id = ?1",
        &hr);
    if (FAILED(hr)) {
        return Fail(error, Describe(*db_, hr));
    }
    update.Bind(1, message.id);
    update.Bind(2, static_cast<int64_t>(message.reference));
    update.Bind(3, std::string_view(JoinCounts(message.accepted)));
    update.Bind(4, std::string_view(message.why));
    if (int rc = update.Step(); rc != SQLITE_DONE) {
        return Fail(error, Describe(*db_, db_->ResultOf(rc)));
    }
    return true;
}

// Moves the message to Sent Items and removes its debt in one transaction. Were they separate, a
// crash between them could leave a sent message owed, and Owed would list it again.
bool LineStore::MarkSent(int64_t id, uint64_t at, std::string* error) {
    std::lock_guard guard(db_->Mutex());
    int64_t sentItems;
    if (HRESULT hr = FindSmsFolder(*db_, Folder::SentItems, &sentItems); FAILED(hr)) {
        return Fail(error, Describe(*db_, hr));
    }
    Transaction transaction(*db_);
    HRESULT hr = transaction.Begin();
    if (FAILED(hr)) {
        return Fail(error, Describe(*db_, hr));
    }
    // A listing opens a message from the row it stands on, without a query. Such a row must be let
    // go before the UPDATE changes the folder, flags and times it holds.
    db_->ForgetListed();
    {
        Statement move = db_->Prepare("UPDATE messages SET folder_id = ?2, flags = ?3,"
                                      " delivery_time = ?4, modification_time = ?4 WHERE id = ?1",
                                      &hr);
        if (FAILED(hr)) {
            return Fail(error, Describe(*db_, hr));
        }
        move.Bind(1, id);
        move.Bind(2, sentItems);
        // Replaces the flags instead of adding to them, which clears the SUBMIT and UNSENT that
        // QueueInOutbox may have set.
        move.Bind(3, static_cast<int64_t>(MSGFLAG_READ | MSGFLAG_FROMME));
        move.Bind(4, static_cast<int64_t>(at));
        if (int rc = move.Step(); rc != SQLITE_DONE) {
            return Fail(error, Describe(*db_, db_->ResultOf(rc)));
        }
    }
    {
        Statement paid = db_->Prepare("DELETE FROM line_outbox WHERE message_id = ?1", &hr);
        if (FAILED(hr)) {
            return Fail(error, Describe(*db_, hr));
        }
        paid.Bind(1, id);
        if (int rc = paid.Step(); rc != SQLITE_DONE) {
            return Fail(error, Describe(*db_, db_->ResultOf(rc)));
        }
    }
    if (hr = transaction.Commit(); FAILED(hr)) {
        return Fail(error, Describe(*db_, hr));
    }
    return true;
}

// True when the message was stored now, false when its identity was already known, absent on an
// error. Identity and message are committed together, so an identity is remembered only if its
// message is in the store.
std::optional<bool> LineStore::Receive(const std::string& identity, const std::string& from,
                                       uint64_t at, const std::u16string& text,
                                       std::string* error) {
    std::lock_guard guard(db_->Mutex());
    MessageData message;
    if (HRESULT hr = FindSmsFolder(*db_, Folder::Inbox, &message.folderId); FAILED(hr)) {
        Fail(error, Describe(*db_, hr));
        return std::nullopt;
    }
    Transaction transaction(*db_);
    HRESULT hr = transaction.Begin();
    if (FAILED(hr)) {
        Fail(error, Describe(*db_, hr));
        return std::nullopt;
    }
    {
        Statement remember =
            db_->Prepare("INSERT OR IGNORE INTO line_received(identity) VALUES(?1)", &hr);
        if (FAILED(hr)) {
            Fail(error, Describe(*db_, hr));
            return std::nullopt;
        }
        remember.Bind(1, std::string_view(identity));
        if (int rc = remember.Step(); rc != SQLITE_DONE) {
            Fail(error, Describe(*db_, db_->ResultOf(rc)));
            return std::nullopt;
        }
    }
    // sqlite3_changes reports the latest INSERT on this connection: 1 for a new identity, 0 when
    // OR IGNORE skipped a known one. It must be read before InsertMessage runs its own statements,
    // and with the mutex held. Returning here without Commit loses nothing, since nothing was
    // inserted.
    if (sqlite3_changes(db_->Handle()) == 0) {
        return false; // stored before a crash kept it on the phone
    }
    message.subject = text;
    // Without MSGFLAG_READ the message arrives unread.
    message.flags = 0;
    message.sender = Utf16FromUtf8(from);
    message.deliveryTime = at;
    message.modificationTime = at;
    message.status = MSGSTATUS_RECTYPE_SMS;
    int64_t id;
    if (hr = InsertMessage(*db_, message, {}, &id); FAILED(hr)) {
        Fail(error, Describe(*db_, hr));
        return std::nullopt;
    }
    if (hr = transaction.Commit(); FAILED(hr)) {
        Fail(error, Describe(*db_, hr));
        return std::nullopt;
    }
    return true;
}

// Forgets identities that have left the phone, so the table does not grow for ever. One still on
// the phone must stay, or Receive would store its message again. With a and b remembered and only
// b on the phone, a is deleted.
bool LineStore::KeepOnly(const std::set<std::string>& onPhone, std::string* error) {
    std::lock_guard guard(db_->Mutex());
    std::vector<std::string> gone;
    HRESULT hr;
    {
        Statement all = db_->Prepare("SELECT identity FROM line_received", &hr);
        if (FAILED(hr)) {
            return Fail(error, Describe(*db_, hr));
        }
        while (all.Step() == SQLITE_ROW) {
            if (onPhone.count(all.Text(0)) == 0) {
                gone.push_back(all.Text(0));
            }
        }
    }
    // Deletes after the SELECT has ended, so the table does not change under it. Each DELETE
    // stands alone: after a failure the earlier ones remain, and a later call finds the rest.
    for (const std::string& identity : gone) {
        Statement forget = db_->Prepare("DELETE FROM line_received WHERE identity = ?1", &hr);
        if (FAILED(hr)) {
            return Fail(error, Describe(*db_, hr));
        }
        forget.Bind(1, std::string_view(identity));
        if (int rc = forget.Step(); rc != SQLITE_DONE) {
            return Fail(error, Describe(*db_, db_->ResultOf(rc)));
        }
    }
    return true;
}

// Takes no lock itself, unlike the methods of LineStore. An error gives the same absent result as
// a message the line does not owe.
std::optional<std::string> NotSentReason(Database& db, int64_t messageId) {
    HRESULT hr;
    // A store that never had a line may lack the table, and a SELECT from a missing table fails to
    // prepare. Asking sqlite_master first avoids making tables for a mere question.
    Statement exists = db.Prepare(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'line_outbox'", &hr);
    if (FAILED(hr) || exists.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    Statement why = db.Prepare("SELECT why FROM line_outbox WHERE message_id = ?1", &hr);
    if (FAILED(hr)) {
        return std::nullopt;
    }
    why.Bind(1, messageId);
    if (why.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    // The reason is empty from QueueInOutbox until Keep writes one.
    return why.Text(0).empty() ? std::string("waiting for the phone") : why.Text(0);
}

} // namespace handset::mapi
