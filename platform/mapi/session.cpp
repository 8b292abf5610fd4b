// IMAPISession: the logon, its table of message stores and opening a store.
#include <sqlite3.h>

#include "entry_id.h"
#include "fault.h"
#include "object.h"
#include "objects.h"

namespace handset::mapi {
namespace {

// A logon that hands out the table of stores and the stores themselves, both sharing its database.
// GetMsgStoresTable encodes each store's id into an entry id, and OpenMsgStore decodes such an id
// to find the store again. Logoff sets a flag that makes both calls fail from then on; it does not
// touch objects already handed out.
class Session final : public Object<IMAPISession> {
  public:
    explicit Session(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    HRESULT GetMsgStoresTable(ULONG flags, LPMAPITABLE* table) override {
        if (table == nullptr) {
            return MAPI_E_INVALID_PARAMETER;
        }
        *table = nullptr;
        // Comes after the result is nulled, so an injected failure also leaves the caller with a
        // null table.
        if (HRESULT fault = FaultResult("IMAPISession::GetMsgStoresTable"); FAILED(fault)) {
            return fault;
        }
        if (loggedOff_) {
            return MAPI_E_INVALID_OBJECT;
        }
        if ((flags & ~MAPI_UNICODE) != 0) {
            return MAPI_E_UNKNOWN_FLAGS;
        }
        // Held to the end of the call, covering both the read of the stores and the making of the
        // table.
        std::lock_guard guard(db_->Mutex());
        std::vector<StoreRecord> stores;
        if (HRESULT hr = ReadStores(*db_, &stores); FAILED(hr)) {
            return hr;
        }
        std::vector<MemoryRow> rows;
        rows.reserve(stores.size());
        for (StoreRecord& store : stores) {
            // A store's entry id carries its own id in both number fields: store 2 becomes
            // {MAPI_STORE, 2, 2}.
            auto id = EncodeEntryId({MAPI_STORE, store.id, store.id});
            rows.push_back({{PR_ENTRYID, std::vector<BYTE>(id.begin(), id.end())},
                            {PR_DISPLAY_NAME, std::move(store.displayName)},
                            {PR_OBJECT_TYPE, static_cast<LONG>(MAPI_STORE)}});
        }
        *table = NewMemoryTable(db_, "stores", {PR_ENTRYID, PR_DISPLAY_NAME, PR_OBJECT_TYPE},
                                std::move(rows));
        return S_OK;
    }

    HRESULT OpenMsgStore(ULONG_PTR, ULONG entryIdSize, LPENTRYID entryId, LPCIID iid, ULONG flags,
                         LPMDB* store) override {
        if (store == nullptr) {
            return MAPI_E_INVALID_PARAMETER;
        }
        *store = nullptr;
        if (HRESULT fault = FaultResult("IMAPISession::OpenMsgStore"); FAILED(fault)) {
            return fault;
        }
        if (loggedOff_) {
            return MAPI_E_INVALID_OBJECT;
        }
        // Both access flags are accepted but change nothing further down: the store is opened the
        // same way with or without them.
        if ((flags & ~(MAPI_BEST_ACCESS | MAPI_MODIFY)) != 0) {
            return MAPI_E_UNKNOWN_FLAGS;
        }
        auto id = DecodeEntryId(entryIdSize, reinterpret_cast<const BYTE*>(entryId));
        // An id that decodes but names another kind of object, such as a folder, is refused like
        // one that does not decode.
        if (!id || id->objectType != MAPI_STORE) {
            return MAPI_E_INVALID_ENTRYID;
        }
        std::lock_guard guard(db_->Mutex());
        std::shared_ptr<StoreContext> context;
        if (HRESULT hr = LoadStoreContext(db_, id->storeId, &context); FAILED(hr)) {
            return hr;
        }
        IMsgStore* opened = NewMsgStore(std::move(context));
        // The interface can be checked only once the object exists. On a mismatch the reference
        // meant for the caller is released here, and `*store` stays null.
        if (!Answers(opened, iid)) {
            opened->Release();
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        }
        *store = opened;
        return S_OK;
    }

    HRESULT Logoff(ULONG_PTR, ULONG, ULONG) override {
        if (HRESULT fault = FaultResult("IMAPISession::Logoff"); FAILED(fault)) {
            return fault;
        }
        // Set only when no fault is injected, so a failed logoff leaves the session usable.
        // Repeating the call succeeds again.
        loggedOff_ = true;
        return S_OK;
    }

  protected:
    std::span<const IID* const> Interfaces() const override {
        static constexpr const IID* kInterfaces[] = {&IID_IMAPISession};
        return kInterfaces;
    }

  private:
    std::shared_ptr<Database> db_;
    bool loggedOff_ = false;
};

} // namespace

IMAPISession* NewSession(std::shared_ptr<Database> db) {
    return new Session(std::move(db));
}

} // namespace handset::mapi
