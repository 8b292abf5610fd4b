// A folder's contents table. Its query runs lazily, one row per fetch, on the index
// of the folder's messages by delivery time; each message listed is kept so that
// opening it right after costs no second query.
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
        ReadMessage(statement_, &current_);
        db_->KeepListed(current_);
        *atRow = true;
        return S_OK;
    }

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
        statement_ = Statement();
        finished_ = false;
        return S_OK;
    }

    bool WriteProperty(ULONG tag, PropWriter& writer, SPropValue& value) const override {
        return WriteMessageProperty(current_, context_->storeId, tag, writer, value);
    }

  private:
    std::shared_ptr<StoreContext> context_;
    int64_t folderId_;
    const char* order_ = kListByCreation;
    Statement statement_;
    bool finished_ = false;
    MessageData current_;
};

} // namespace

IMAPITable* NewContentsTable(std::shared_ptr<StoreContext> context, int64_t folderId) {
    return new ContentsTable(std::move(context), folderId);
}

} // namespace handset::mapi
