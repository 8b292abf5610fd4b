// A folder's contents table. Its query runs lazily, one row per fetch, on the index
// of the folder's messages by delivery time. Its rows' properties are read from the
// query's columns as they are asked for, and a message opened from the row it stands on
// copies the row from them. The recipients of a listed message are read by a second query in the
// same order that walks along with the listing: one query for the folder instead of
// one a message.
#include <sqlite3.h>

#include <cstring>

#include "entry_id.h"
#include "listed_row.h"
#include "message_props.h"
#include "message_rows.h"
#include "objects.h"
#include "table.h"
#include "widen.h"

namespace handset::mapi {
namespace {

// The columns of a listing (ReadListed's).
enum Column { kId, kSubject, kFlags, kSender, kDelivery, kModification, kStatus };

class ContentsTable final : public Table, public ListedRow {
  public:
    ContentsTable(std::shared_ptr<StoreContext> context, int64_t folderId)
        : Table(context->db, "contents",
                {PR_ENTRYID, PR_SUBJECT, PR_MESSAGE_FLAGS, PR_SENDER_EMAIL_ADDRESS,
                 PR_MESSAGE_DELIVERY_TIME, PR_LAST_MODIFICATION_TIME, PR_MSG_STATUS}),
          context_(std::move(context)) {
        folderId_ = folderId;
        std::lock_guard guard(db_->Mutex());
        db_->ListingOpened(this);
    }

    ~ContentsTable() override {
        std::lock_guard guard(db_->Mutex());
        db_->ListingClosed(this);
        statement_ = Statement();
        recipients_ = Statement();
    }

    bool CopyRow(RowCopy* copy) const override {
        copy->id = rowId_;
        copy->flags = Long(kFlags);
        copy->status = Long(kStatus);
        copy->deliveryTime = Ticks(kDelivery);
        copy->modificationTime = Ticks(kModification);
        if (!CopyText(kSubject, copy->texts, RowCopy::kTextUnits, &copy->subjectLength)) {
            return false;
        }
        size_t used = copy->subjectLength < 0 ? 0 : static_cast<size_t>(copy->subjectLength) + 1;
        return CopyText(kSender, copy->texts + used, RowCopy::kTextUnits - used,
                        &copy->senderLength);
    }

    void ReadRow(MessageData* row) override {
        ReadListed(statement_, folderId_, row);
        if (!row->sender) {
            if (auto recipients = RowRecipients()) {
                row->listedRecipients = *recipients;
            }
        }
    }

    std::shared_ptr<std::vector<RecipientData>> RowRecipients() override {
        if (!rowRecipientsRead_) {
            rowRecipients_ = RecipientsOf(rowId_);
            rowRecipientsRead_ = true;
        }
        return rowRecipients_;
    }

  protected:
    HRESULT Advance(bool* atRow) override {
        *atRow = false;
        Leave();
        rowId_ = 0;
        rowRecipientsRead_ = false;
        rowRecipients_ = nullptr;
        if (finished_) {
            return S_OK;
        }
        if (!statement_) {
            HRESULT hr;
            statement_ = db_->Prepare(order_, &hr);
            if (FAILED(hr)) {
                return hr;
            }
            statement_.Bind(1, folderId_);
        }
        int rc = statement_.Step();
        if (rc == SQLITE_DONE) {
            finished_ = true;
            statement_ = Statement();
            return S_OK;
        }
        if (rc != SQLITE_ROW) {
            HRESULT hr = db_->ResultOf(rc);
            statement_ = Statement();
            return hr;
        }
        rowId_ = statement_.Int64(kId);
        *atRow = true;
        return S_OK;
    }

    HRESULT BuildCurrentRow(SRow* row) override {
        return BuildRowWith(
            [this](ULONG tag, PropWriter& writer, SPropValue& value) {
                return ContentsTable::WriteProperty(tag, writer, value);
            },
            Columns(), row);
    }

    // Once its row is made, the message may be opened from the listing.
    void RowBuilt() override { listedId_ = rowId_; }

    HRESULT Sort(const SSortOrderSet& criteria) override {
        const char* order;
        if (criteria.cSorts == 0) {
            order = kListByCreation;
        } else if (criteria.cSorts == 1 &&
                   criteria.aSort[0].ulPropTag == PR_MESSAGE_DELIVERY_TIME) {
            order = criteria.aSort[0].ulOrder == TABLE_SORT_DESCEND ? kListNewestFirst
                                                                    : kListOldestFirst;
        } else {
            return MAPI_E_TOO_COMPLEX;
        }
        Leave();
        rowId_ = 0;
        order_ = order;
        recipientsOrder_ = order == kListNewestFirst   ? kRecipientsNewestFirst
                           : order == kListOldestFirst ? kRecipientsOldestFirst
                                                       : nullptr;
        statement_ = Statement();
        recipients_ = Statement();
        recipientsState_ = RecipientsState::NotStarted;
        finished_ = false;
        return S_OK;
    }

    // As WriteMessageProperty would write it from the row read into a MessageData.
    bool WriteProperty(ULONG tag, PropWriter& writer, SPropValue& value) const override {
        switch (tag) {
        case PR_ENTRYID:
            if (BYTE* id = writer.Bytes(value, tag, kEntryIdSize)) {
                EncodeEntryIdInto({MAPI_MESSAGE, context_->storeId, rowId_}, id);
            }
            return true;
        case PR_OBJECT_TYPE: writer.Long(value, tag, MAPI_MESSAGE); return true;
        case PR_SUBJECT: return WriteText(kSubject, tag, writer, value);
        case PR_SENDER_EMAIL_ADDRESS: return WriteText(kSender, tag, writer, value);
        case PR_MESSAGE_FLAGS: return WriteLong(writer, value, tag, Long(kFlags));
        case PR_MSG_STATUS: return WriteLong(writer, value, tag, Long(kStatus));
        case PR_MESSAGE_DELIVERY_TIME: return WriteTime(writer, value, tag, Ticks(kDelivery));
        case PR_LAST_MODIFICATION_TIME: return WriteTime(writer, value, tag, Ticks(kModification));
        default: return false;
        }
    }

  private:
    enum class RecipientsState { NotStarted, AtRow, Ended };

    // NULL is a missing text, while every stored text (even an empty one) is one.
    bool WriteText(int column, ULONG tag, PropWriter& writer, SPropValue& value) const {
        size_t size;
        const unsigned char* bytes = statement_.Utf8(column, &size);
        if (bytes == nullptr && statement_.IsNull(column)) {
            return false;
        }
        // UTF-8 has at least as many bytes as the text has UTF-16 units.
        char16_t* text = writer.Text(value, tag, size);
        if (text == nullptr) {
            return true;
        }
        if (bytes == nullptr || WidenAscii(bytes, size, text)) {
            text[bytes == nullptr ? 0 : size] = 0;
            return true;
        }
        size_t units;
        const char16_t* wide = statement_.Utf16(column, &units);
        if (units > size) {
            text = writer.Text(value, tag, units); // a text SQLite had to mend
            if (text == nullptr) {
                return true;
            }
        }
        std::memcpy(text, wide, units * sizeof(char16_t));
        text[units] = 0;
        return true;
    }

    // The column's text widened into `to`, which has room for `room` units with the end;
    // its length, -1 for NULL. False when it does not fit.
    bool CopyText(int column, char16_t* to, size_t room, int32_t* length) const {
        if (room == 0) {
            return false;
        }
        size_t size;
        const unsigned char* bytes = statement_.Utf8(column, &size);
        if (bytes == nullptr) {
            *length = statement_.IsNull(column) ? -1 : 0;
            to[0] = 0;
            return true;
        }
        if (size >= room) {
            return false;
        }
        if (!WidenAscii(bytes, size, to)) {
            const char16_t* wide = statement_.Utf16(column, &size);
            if (size >= room) {
                return false;
            }
            std::memcpy(to, wide, size * sizeof(char16_t));
        }
        to[size] = 0;
        *length = static_cast<int32_t>(size);
        return true;
    }

    std::optional<LONG> Long(int column) const {
        std::optional<int64_t> number = statement_.OptionalInt64(column);
        return number ? std::optional<LONG>(static_cast<LONG>(*number)) : std::nullopt;
    }

    std::optional<uint64_t> Ticks(int column) const {
        std::optional<int64_t> number = statement_.OptionalInt64(column);
        return number ? std::optional<uint64_t>(static_cast<uint64_t>(*number)) : std::nullopt;
    }

    // The recipients of the message listed, from the walk along the listing; absent when
    // the walk cannot give them (no walk for this order, a failure, a message the walk does
    // not find), and the message reads them itself.
    std::shared_ptr<std::vector<RecipientData>> RecipientsOf(int64_t id) {
        if (recipientsOrder_ == nullptr || recipientsState_ == RecipientsState::Ended) {
            return nullptr;
        }
        if (recipientsState_ == RecipientsState::NotStarted) {
            HRESULT hr;
            recipients_ = db_->Prepare(recipientsOrder_, &hr);
            if (FAILED(hr)) {
                recipientsState_ = RecipientsState::Ended;
                return nullptr;
            }
            recipients_.Bind(1, folderId_);
            StepRecipients();
        }
        // Rows of messages listed before, whose recipients nobody asked for, are passed.
        while (recipientsState_ == RecipientsState::AtRow && recipients_.Int64(0) != id) {
            StepRecipients();
        }
        if (recipientsState_ != RecipientsState::AtRow) {
            return nullptr;
        }
        auto found = std::make_shared<std::vector<RecipientData>>();
        found->reserve(4); // one allocation for the recipients of nearly every message
        while (recipientsState_ == RecipientsState::AtRow && recipients_.Int64(0) == id) {
            if (!recipients_.IsNull(2)) { // the one row of a message without recipients
                ReadRecipient(recipients_, 1, &found->emplace_back());
            }
            StepRecipients();
        }
        return found;
    }

    void StepRecipients() {
        if (recipients_.Step() == SQLITE_ROW) {
            recipientsState_ = RecipientsState::AtRow;
        } else {
            recipientsState_ = RecipientsState::Ended;
            recipients_ = Statement();
        }
    }

    std::shared_ptr<StoreContext> context_;
    const char* order_ = kListByCreation;
    const char* recipientsOrder_ = nullptr;
    Statement statement_;
    Statement recipients_;
    RecipientsState recipientsState_ = RecipientsState::NotStarted;
    bool finished_ = false;
    int64_t rowId_ = 0; // the message the statement stands on, 0 when on none
    bool rowRecipientsRead_ = false;
    std::shared_ptr<std::vector<RecipientData>> rowRecipients_;
};

} // namespace

IMAPITable* NewContentsTable(std::shared_ptr<StoreContext> context, int64_t folderId) {
    return new ContentsTable(std::move(context), folderId);
}

} // namespace handset::mapi
