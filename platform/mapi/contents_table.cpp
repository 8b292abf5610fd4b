// A folder's contents table. Its query runs lazily, one row per fetch, on the index
// of the folder's messages by delivery time; each message listed is kept so that
// opening it right after costs no second query. A message listed without a sender
// (a draft, a sent message) is kept with its recipients, read by a second query in the
// same order that walks along with the listing: one query for the folder instead of
// one a message.
#include <sqlite3.h>

#include "message_props.h"
#include "message_rows.h"
#include "objects.h"
#include "table.h"

namespace handset::mapi {
namespace {

class ContentsTable final : public Table {
  public:
    ContentsTable(std::shared_ptr<StoreContext> context, int64_t folderId)
        : Table(context->db, "contents",
                {PR_ENTRYID, PR_SUBJECT, PR_MESSAGE_FLAGS, PR_SENDER_EMAIL_ADDRESS,
                 PR_MESSAGE_DELIVERY_TIME, PR_LAST_MODIFICATION_TIME, PR_MSG_STATUS}),
          context_(std::move(context)), folderId_(folderId) {
        std::lock_guard guard(db_->Mutex());
        db_->ContentsTableOpened();
    }

    ~ContentsTable() override {
        std::lock_guard guard(db_->Mutex());
        statement_ = Statement();
        recipients_ = Statement();
        db_->ContentsTableClosed();
    }

  protected:
    HRESULT Advance(bool* atRow) override {
        *atRow = false;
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
        ReadListed(statement_, folderId_, &current_);
        current_.listedRecipients.reset();
        if (!current_.sender) {
            current_.listedRecipients = RecipientsOf(current_.id);
        }
        *atRow = true;
        return S_OK;
    }

    // Once its row is made, the message is kept for opening it.
    void RowBuilt() override { db_->KeepListed(std::move(current_)); }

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

    bool WriteProperty(ULONG tag, PropWriter& writer, SPropValue& value) const override {
        return WriteMessageProperty(current_, context_->storeId, tag, writer, value);
    }

  private:
    enum class RecipientsState { NotStarted, AtRow, Ended };

    // The recipients of the message just listed, from the walk along the listing; absent
    // when the walk cannot give them (no walk for this order, a failure, a message the
    // walk does not find), and the message reads them itself when asked.
    std::optional<std::vector<RecipientData>> RecipientsOf(int64_t id) {
        if (recipientsOrder_ == nullptr || recipientsState_ == RecipientsState::Ended) {
            return std::nullopt;
        }
        if (recipientsState_ == RecipientsState::NotStarted) {
            HRESULT hr;
            recipients_ = db_->Prepare(recipientsOrder_, &hr);
            if (FAILED(hr)) {
                recipientsState_ = RecipientsState::Ended;
                return std::nullopt;
            }
            recipients_.Bind(1, folderId_);
            StepRecipients();
        }
        // Rows of messages listed before, whose recipients nobody asked for, are passed.
        while (recipientsState_ == RecipientsState::AtRow && recipients_.Int64(0) != id) {
            StepRecipients();
        }
        if (recipientsState_ != RecipientsState::AtRow) {
            return std::nullopt;
        }
        std::vector<RecipientData> found;
        found.reserve(4); // one allocation for the recipients of nearly every message
        while (recipientsState_ == RecipientsState::AtRow && recipients_.Int64(0) == id) {
            if (!recipients_.IsNull(2)) { // the one row of a message without recipients
                ReadRecipient(recipients_, 1, &found.emplace_back());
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
    int64_t folderId_;
    const char* order_ = kListByCreation;
    const char* recipientsOrder_ = nullptr;
    Statement statement_;
    Statement recipients_;
    RecipientsState recipientsState_ = RecipientsState::NotStarted;
    bool finished_ = false;
    MessageData current_;
};

} // namespace

IMAPITable* NewContentsTable(std::shared_ptr<StoreContext> context, int64_t folderId) {
    return new ContentsTable(std::move(context), folderId);
}

} // namespace handset::mapi
