// IMsgStore: a store's properties (its name, where its folders are) and opening
// its folders and messages.
#include <sqlite3.h>

#include "entry_id.h"
#include "fault.h"
#include "listed_row.h"
#include "message_rows.h"
#include "object.h"
#include "objects.h"
#include "props.h"

namespace handset::mapi {

// A linear scan of the folder pairs; the first pair with the tag wins, and a store without such a
// folder gives nullopt.
std::optional<int64_t> StoreContext::FolderOfKind(ULONG tag) const {
    for (const auto& [kind, id] : folders) {
        if (kind == tag) {
            return id;
        }
    }
    return std::nullopt;
}

// The reverse lookup, which doubles as a membership test: OpenStoreEntry takes nullopt to mean
// that the folder is not one of this store's.
std::optional<ULONG> StoreContext::KindOfFolder(int64_t folderId) const {
    for (const auto& [kind, id] : folders) {
        if (id == folderId) {
            return kind;
        }
    }
    return std::nullopt;
}

// Returns the list the database has kept, if any, and otherwise reads it with one query and hands
// it over to be kept. After a failed step the output may hold only some of the stores, so callers
// must not use it on failure.
HRESULT ReadStores(Database& db, std::vector<StoreRecord>* stores) {
    if (const std::vector<StoreRecord>* kept = db.KeptStores()) {
        *stores = *kept;
        return S_OK;
    }
    // Looked at before the query's read transaction begins.
    std::optional<CommitMark> before = db.LookAtCommits();
    HRESULT hr;
    // The left join gives a store without folders one row with a null kind, so it is still listed.
    // Ordering by s.id after position keeps a store's rows together even when two stores share a
    // position; the grouping below compares only with the last store.
    Statement statement = db.Prepare("SELECT s.id, s.display_name, f.kind, f.id"
                                     " FROM stores s LEFT JOIN folders f ON f.store_id = s.id"
                                     " ORDER BY s.position, s.id, f.kind",
                                     &hr);
    if (FAILED(hr)) {
        return hr;
    }
    stores->clear();
    uint32_t version = 0;
    int rc;
    while ((rc = statement.Step()) == SQLITE_ROW) {
        // True for the first row only, since that row always adds a store. With no rows the
        // version stays 0.
        if (stores->empty()) {
            version = db.DataVersion(); // of the snapshot read
        }
        int64_t id = statement.Int64(0);
        // Rows (1, kind a, 10), (1, kind b, 11), (2, null, null) become two records: store 1 with
        // two folders and store 2 with none.
        if (stores->empty() || stores->back().id != id) {
            stores->push_back({id, statement.Text16(1), {}});
        }
        if (!statement.IsNull(2)) {
            stores->back().folders.emplace_back(static_cast<ULONG>(statement.Int64(2)),
                                                statement.Int64(3));
        }
    }
    // Leaving here on an error keeps a partly read list from being kept for later calls.
    if (rc != SQLITE_DONE) {
        return db.ResultOf(rc);
    }
    db.KeepStores(*stores, version, before);
    return S_OK;
}

// The context gets its own copy of the name and folder list, fixed at this moment. On failure the
// caller's pointer is left as it was.
HRESULT LoadStoreContext(const std::shared_ptr<Database>& db, int64_t storeId,
                         std::shared_ptr<StoreContext>* context) {
    std::vector<StoreRecord> stores;
    if (HRESULT hr = ReadStores(*db, &stores); FAILED(hr)) {
        return hr;
    }
    for (StoreRecord& store : stores) {
        if (store.id == storeId) {
            auto loaded = std::make_shared<StoreContext>();
            loaded->db = db;
            loaded->storeId = storeId;
            loaded->displayName = std::move(store.displayName);
            loaded->folders = std::move(store.folders);
            *context = std::move(loaded);
            return S_OK;
        }
    }
    return MAPI_E_NOT_FOUND;
}

// Folders are resolved from the context's list without the database; for messages the function
// takes the database mutex itself. Until everything has succeeded, the caller's object stays null
// and the object type is not written.
HRESULT OpenStoreEntry(const std::shared_ptr<StoreContext>& context, ULONG entryIdSize,
                       LPENTRYID entryId, LPCIID iid, ULONG flags, ULONG* objectType,
                       LPUNKNOWN* object) {
    if (object == nullptr) {
        return MAPI_E_INVALID_PARAMETER;
    }
    *object = nullptr;
    if ((flags & ~(MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0) {
        return MAPI_E_UNKNOWN_FLAGS;
    }
    auto id = DecodeEntryId(entryIdSize, reinterpret_cast<const BYTE*>(entryId));
    // An ID that decodes but names another store is refused, and so is the ID of the store itself,
    // which is not opened here.
    if (!id || id->storeId != context->storeId || id->objectType == MAPI_STORE) {
        return MAPI_E_INVALID_ENTRYID;
    }
    // Best access counts as a request to write, so either flag gives a writable message. Folders
    // ignore this.
    bool writable = (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0;
    IUnknown* opened;
    if (id->objectType == MAPI_FOLDER) {
        std::optional<ULONG> kind = context->KindOfFolder(id->objectId);
        if (!kind) {
            return MAPI_E_NOT_FOUND;
        }
        opened = NewFolder(context, id->objectId, *kind);
    } else {
        Database& db = *context->db;
        std::lock_guard guard(db.Mutex());
        ListedRow* listed = db.FindListed(id->objectId);
        // FindListed is given only the message ID, so the row's folder shows whether it belongs to
        // this store. If not, LoadMessage decides, with the store ID.
        if (listed != nullptr && context->KindOfFolder(listed->ListedFolder())) {
            if (writable) {
                MessageData message; // changed on its own
                listed->ReadRow(&message);
                opened = NewMessage(context, std::move(message), true);
            } else {
                opened = NewListedMessage(context, listed);
            }
        } else {
            MessageData message;
            if (HRESULT hr = LoadMessage(db, id->objectId, context->storeId, &message);
                FAILED(hr)) {
                return hr;
            }
            opened = NewMessage(context, std::move(message), writable);
        }
    }
    // The interface can be checked only once the object exists. On refusal, Release drops its one
    // reference, which would otherwise leak.
    if (!Answers(opened, iid)) {
        opened->Release();
        return MAPI_E_INTERFACE_NOT_SUPPORTED;
    }
    if (objectType != nullptr) {
        *objectType = id->objectType;
    }
    *object = opened;
    return S_OK;
}

namespace {

class MsgStore final : public Object<IMsgStore>, private PropertySource {
  public:
    explicit MsgStore(std::shared_ptr<StoreContext> context) : context_(std::move(context)) {}

    HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                     LPSPropValue* props) override {
        if (HRESULT fault = FaultResult("IMsgStore::GetProps"); FAILED(fault)) {
            return fault;
        }
        return GetPropsOf(*this, tags, flags, count, props);
    }

    HRESULT SetProps(ULONG, LPSPropValue, LPSPropProblemArray* problems) override {
        if (problems != nullptr) {
            *problems = nullptr;
        }
        return MAPI_E_NO_ACCESS;
    }

    HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iid, ULONG flags,
                      ULONG* objectType, LPUNKNOWN* object) override {
        // Cleared here as well as in OpenStoreEntry, because an injected fault returns before that
        // call.
        if (object != nullptr) {
            *object = nullptr;
        }
        if (HRESULT fault = FaultResult("IMsgStore::OpenEntry"); FAILED(fault)) {
            return fault;
        }
        return OpenStoreEntry(context_, entryIdSize, entryId, iid, flags, objectType, object);
    }

  protected:
    std::span<const IID* const> Interfaces() const override {
        static constexpr const IID* kInterfaces[] = {&IID_IMAPIProp, &IID_IMsgStore};
        return kInterfaces;
    }

  private:
    bool WriteProperty(ULONG tag, PropWriter& writer, SPropValue& value) const override {
        switch (tag) {
        case PR_DISPLAY_NAME: writer.String(value, tag, context_->displayName); return true;
        case PR_OBJECT_TYPE: writer.Long(value, tag, MAPI_STORE); return true;
        case PR_ENTRYID: {
            // A store's entry ID carries the store ID twice, as store and as object.
            auto id = EncodeEntryId({MAPI_STORE, context_->storeId, context_->storeId});
            writer.Binary(value, tag, id.data(), id.size());
            return true;
        }
        default: break;
        }
        // Folder tags depend on the store, so they are looked up rather than listed as cases. The
        // value is the folder's entry ID, not its row ID.
        if (std::optional<int64_t> folder = context_->FolderOfKind(tag)) {
            auto id = EncodeEntryId({MAPI_FOLDER, context_->storeId, *folder});
            writer.Binary(value, tag, id.data(), id.size());
            return true;
        }
        return false;
    }

    // Lists the tags WriteProperty can answer; a fixed property added there must be added here
    // too.
    std::vector<ULONG> PropertyTags() const override {
        std::vector<ULONG> tags = {PR_ENTRYID, PR_DISPLAY_NAME, PR_OBJECT_TYPE};
        for (const auto& [kind, id] : context_->folders) {
            tags.push_back(kind);
        }
        return tags;
    }

    std::shared_ptr<StoreContext> context_;
};

} // namespace

IMsgStore* NewMsgStore(std::shared_ptr<StoreContext> context) {
    return new MsgStore(std::move(context));
}

} // namespace handset::mapi
