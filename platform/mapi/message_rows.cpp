#include "message_rows.h"

#include <cemapi.h>
#include <sqlite3.h>

namespace handset::mapi {

// The folder of a listing is the one asked for: it is not read from every row.
#define VT_LISTED_COLUMNS "id, subject, flags, sender, delivery_time, modification_time, msg_status"

const char* const kListNewestFirst = "SELECT " VT_LISTED_COLUMNS " FROM messages"
                                     " WHERE folder_id = ?1"
                                     " ORDER BY delivery_time DESC, id DESC";
const char* const kListOldestFirst = "SELECT " VT_LISTED_COLUMNS " FROM messages"
                                     " WHERE folder_id = ?1"
                                     " ORDER BY delivery_time ASC, id ASC";
const char* const kListByCreation = "SELECT " VT_LISTED_COLUMNS " FROM messages"
                                    " WHERE folder_id = ?1 ORDER BY id";
#undef VT_LISTED_COLUMNS

#define VT_LISTED_RECIPIENTS                                                                       \
    "SELECT m.id, r.display_name, r.address, r.address_type, r.recipient_type"                     \
    " FROM messages m LEFT JOIN recipients r ON r.message_id = m.id WHERE m.folder_id = ?1"
// The sort by time and id must stay the same as in kListNewestFirst, or the two listings can't be
// walked side by side; the position orders the recipients within one message.
const char* const kRecipientsNewestFirst =
    VT_LISTED_RECIPIENTS " ORDER BY m.delivery_time DESC, m.id DESC, r.position";
const char* const kRecipientsOldestFirst =
    VT_LISTED_RECIPIENTS " ORDER BY m.delivery_time ASC, m.id ASC, r.position";
#undef VT_LISTED_RECIPIENTS

// Takes four columns in a row. Only the display name can be absent in the result.
void ReadRecipient(const Statement& statement, int first, RecipientData* recipient) {
    recipient->displayName = statement.OptionalText16(first);
    recipient->address = statement.Text16(first + 1);
    recipient->addressType = statement.Text16(first + 2);
    recipient->recipientType = static_cast<LONG>(statement.Int64(first + 3));
}

namespace {

// The columns from the subject on, starting at `first`.
void ReadMessageColumns(const Statement& statement, int first, MessageData* message) {
    message->subject = statement.OptionalText16(first);
    auto flags = statement.OptionalInt64(first + 1);
    message->flags = flags ? std::optional<LONG>(static_cast<LONG>(*flags)) : std::nullopt;
    message->sender = statement.OptionalText16(first + 2);
    auto delivery = statement.OptionalInt64(first + 3);
    message->deliveryTime = delivery ? std::optional<uint64_t>(*delivery) : std::nullopt;
    auto modification = statement.OptionalInt64(first + 4);
    message->modificationTime =
        modification ? std::optional<uint64_t>(*modification) : std::nullopt;
    auto status = statement.OptionalInt64(first + 5);
    message->status = status ? std::optional<LONG>(static_cast<LONG>(*status)) : std::nullopt;
}

// LoadMessage's columns: the id, the folder, then those of ReadMessageColumns.
void ReadMessage(const Statement& statement, MessageData* message) {
    message->id = statement.Int64(0);
    message->folderId = statement.Int64(1);
    ReadMessageColumns(statement, 2, message);
}

} // namespace

void ReadListed(const Statement& statement, int64_t folderId, MessageData* message) {
    message->id = statement.Int64(0);
    message->folderId = folderId;
    ReadMessageColumns(statement, 1, message);
}

// The join with folders ties the id to the store: an id that exists in another store gives
// MAPI_E_NOT_FOUND, just like one that doesn't exist.
HRESULT LoadMessage(Database& db, int64_t id, int64_t storeId, MessageData* message) {
    HRESULT hr;
    Statement statement =
        db.Prepare("SELECT m.id, m.folder_id, m.subject, m.flags, m.sender, m.delivery_time,"
                   " m.modification_time, m.msg_status"
                   " FROM messages m JOIN folders f ON f.id = m.folder_id"
                   " WHERE m.id = ?1 AND f.store_id = ?2",
                   &hr);
    if (FAILED(hr)) {
        return hr;
    }
    statement.Bind(1, id);
    statement.Bind(2, storeId);
    int rc = statement.Step();
    if (rc == SQLITE_DONE) {
        return MAPI_E_NOT_FOUND;
    }
    if (rc != SQLITE_ROW) {
        return db.ResultOf(rc);
    }
    ReadMessage(statement, message);
    return S_OK;
}

// *recipients is cleared only once the statement is prepared. If a later step fails, it holds the
// rows read until then. No rows at all is S_OK with an empty list, and an unknown message id looks
// the same.
HRESULT LoadRecipients(Database& db, int64_t messageId, std::vector<RecipientData>* recipients) {
    HRESULT hr;
    Statement statement = db.Prepare("SELECT display_name, address, address_type, recipient_type"
                                     " FROM recipients WHERE message_id = ?1"
                                     " ORDER BY position",
                                     &hr);
    if (FAILED(hr)) {
        return hr;
    }
    statement.Bind(1, messageId);
    recipients->clear();
    int rc;
    while ((rc = statement.Step()) == SQLITE_ROW) {
        RecipientData recipient;
        ReadRecipient(statement, 0, &recipient);
        recipients->push_back(std::move(recipient));
    }
    // The loop ends on any code but SQLITE_ROW, so the normal end has to be told from an error
    // here.
    return rc == SQLITE_DONE ? S_OK : db.ResultOf(rc);
}

// message.folderId must be set; message.id and listedRecipients are ignored, the recipients coming
// from their own parameter. The message and each recipient are separate statements, and *id is set
// after the first, so a failure in between can leave a message with part of its recipients unless
// the caller wraps the call in a transaction, as DeliverAll does.
HRESULT InsertMessage(Database& db, const MessageData& message,
                      const std::vector<RecipientData>& recipients, int64_t* id) {
    db.ForgetListed();
    HRESULT hr;
    {
        Statement insert =
            db.Prepare("INSERT INTO messages(folder_id, subject, flags, sender, delivery_time,"
                       " modification_time, msg_status) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                       &hr);
        if (FAILED(hr)) {
            return hr;
        }
        insert.Bind(1, message.folderId);
        insert.Bind(2, message.subject);
        // A parameter that is not bound is NULL in SQLite, which is how an absent value gets
        // stored.
        if (message.flags) {
            insert.Bind(3, static_cast<int64_t>(*message.flags));
        }
        insert.Bind(4, message.sender);
        if (message.deliveryTime) {
            insert.Bind(5, static_cast<int64_t>(*message.deliveryTime));
        }
        if (message.modificationTime) {
            insert.Bind(6, static_cast<int64_t>(*message.modificationTime));
        }
        if (message.status) {
            insert.Bind(7, static_cast<int64_t>(*message.status));
        }
        if (int rc = insert.Step(); rc != SQLITE_DONE) {
            return db.ResultOf(rc);
        }
        *id = sqlite3_last_insert_rowid(db.Handle());
    }
    // Three recipients get positions 0, 1 and 2, and LoadRecipients sorts by them to return the
    // caller's order.
    int64_t position = 0;
    for (const RecipientData& recipient : recipients) {
        Statement insert = db.Prepare("INSERT INTO recipients(message_id, position, display_name,"
                                      " address, address_type, recipient_type)"
                                      " VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
                                      &hr);
        if (FAILED(hr)) {
            return hr;
        }
        insert.Bind(1, *id);
        insert.Bind(2, position++);
        insert.Bind(3, recipient.displayName);
        insert.Bind(4, std::u16string_view(recipient.address));
        insert.Bind(5, std::u16string_view(recipient.addressType));
        insert.Bind(6, static_cast<int64_t>(recipient.recipientType));
        if (int rc = insert.Step(); rc != SQLITE_DONE) {
            return db.ResultOf(rc);
        }
    }
    return S_OK;
}

// S_OK also when no message has this id, because a DELETE that matches nothing still ends with
// SQLITE_DONE.
HRESULT DeleteMessage(Database& db, int64_t id) {
    db.ForgetListed();
    HRESULT hr;
    Statement statement = db.Prepare("DELETE FROM messages WHERE id = ?1", &hr);
    if (FAILED(hr)) {
        return hr;
    }
    statement.Bind(1, id);
    int rc = statement.Step();
    return rc == SQLITE_DONE ? S_OK : db.ResultOf(rc);
}

// `kind` is compared with the stored tag as a number; *folderId is set only on S_OK.
HRESULT FindFolder(Database& db, int64_t storeId, ULONG kind, int64_t* folderId) {
    HRESULT hr;
    Statement statement =
        db.Prepare("SELECT id FROM folders WHERE store_id = ?1 AND kind = ?2", &hr);
    if (FAILED(hr)) {
        return hr;
    }
    statement.Bind(1, storeId);
    statement.Bind(2, static_cast<int64_t>(kind));
    int rc = statement.Step();
    if (rc == SQLITE_DONE) {
        return MAPI_E_NOT_FOUND;
    }
    if (rc != SQLITE_ROW) {
        return db.ResultOf(rc);
    }
    *folderId = statement.Int64(0);
    return S_OK;
}

} // namespace handset::mapi
