// IMAPIFolder: one folder of a store, its contents table and new messages in it.
#include "entry_id.h"
#include "fault.h"
#include "object.h"
#include "objects.h"
#include "props.h"
#include "schema.h"

namespace handset::mapi {
namespace {

// Holds no rows or messages, only the folder's id and kind beside the shared store context.
// Tables, new messages and opened entries are made from that context, and properties are computed
// at each request.
class Folder final : public Object<IMAPIFolder>, private PropertySource {
  public:
    Folder(std::shared_ptr<StoreContext> context, int64_t folderId, ULONG kind)
        : context_(std::move(context)), folderId_(folderId), kind_(kind) {}

    HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                     LPSPropValue* props) override {
        if (HRESULT fault = FaultResult("IMAPIFolder::GetProps"); FAILED(fault)) {
            return fault;
        }
        return GetPropsOf(*this, tags, flags, count, props);
    }

    // A folder takes no properties. The problem array is still cleared, so a caller that looks at
    // it after the refusal finds null, not a stale pointer.
    HRESULT SetProps(ULONG, LPSPropValue, LPSPropProblemArray* problems) override {
        if (problems != nullptr) {
            *problems = nullptr;
        }
        return MAPI_E_NO_ACCESS;
    }

    HRESULT GetContentsTable(ULONG flags, LPMAPITABLE* table) override {
        if (table == nullptr) {
            return MAPI_E_INVALID_PARAMETER;
        }
        *table = nullptr;
        // The fault check comes after the output is cleared, so an injected failure also leaves
        // the caller with a null table.
        if (HRESULT fault = FaultResult("IMAPIFolder::GetContentsTable"); FAILED(fault)) {
            return fault;
        }
        // MAPI_UNICODE is accepted but changes nothing here; any other bit is refused.
        if ((flags & ~MAPI_UNICODE) != 0) {
            return MAPI_E_UNKNOWN_FLAGS;
        }
        *table = NewContentsTable(context_, folderId_);
        return S_OK;
    }

    HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iid, ULONG flags,
                      ULONG* objectType, LPUNKNOWN* object) override {
        if (object != nullptr) {
            *object = nullptr;
        }
        if (HRESULT fault = FaultResult("IMAPIFolder::OpenEntry"); FAILED(fault)) {
            return fault;
        }
        return OpenStoreEntry(context_, entryIdSize, entryId, iid, flags, objectType, object);
    }

    HRESULT CreateMessage(LPCIID iid, ULONG flags, LPMESSAGE* message) override {
        if (message == nullptr) {
            return MAPI_E_INVALID_PARAMETER;
        }
        *message = nullptr;
        if (HRESULT fault = FaultResult("IMAPIFolder::CreateMessage"); FAILED(fault)) {
            return fault;
        }
        if (flags != 0) {
            return MAPI_E_UNKNOWN_FLAGS;
        }
        // The message exists only in memory: nothing is written to the store here, and dropping it
        // unsubmitted leaves no trace.
        MessageData data;
        data.folderId = folderId_;
        IMessage* created = NewMessage(context_, std::move(data), true);
        // A refused interface is found only once the object exists. It has to be released here, as
        // the caller receives no pointer to release.
        if (!Answers(created, iid)) {
            created->Release();
            return MAPI_E_INTERFACE_NOT_SUPPORTED;
        }
        *message = created;
        return S_OK;
    }

  protected:
    std::span<const IID* const> Interfaces() const override {
        // Static, because the returned span only points at the array and outlives this call.
        static constexpr const IID* kInterfaces[] = {&IID_IMAPIProp, &IID_IMAPIContainer,
                                                     &IID_IMAPIFolder};
        return kInterfaces;
    }

  private:
    // False means that the folder has no value for the tag.
    bool WriteProperty(ULONG tag, PropWriter& writer, SPropValue& value) const override {
        switch (tag) {
        case PR_ENTRYID: {
            auto id = EncodeEntryId({MAPI_FOLDER, context_->storeId, folderId_});
            writer.Binary(value, tag, id.data(), id.size());
            return true;
        }
        case PR_OBJECT_TYPE: writer.Long(value, tag, MAPI_FOLDER); return true;
        case PR_DISPLAY_NAME:
            // The name is not stored with the folder but looked up by kind. A kind that the list
            // lacks has no display name.
            for (const FolderKind& kind : kFolderKinds) {
                if (kind.tag == kind_) {
                    writer.String(value, tag, kind.displayName);
                    return true;
                }
            }
            return false;
        default: return false;
        }
    }

    // Each tag here needs its case in WriteProperty, which decides whether a value exists.
    std::vector<ULONG> PropertyTags() const override {
        return {PR_ENTRYID, PR_OBJECT_TYPE, PR_DISPLAY_NAME};
    }

    std::shared_ptr<StoreContext> context_;
    int64_t folderId_;
    ULONG kind_;
};

} // namespace

IMAPIFolder* NewFolder(std::shared_ptr<StoreContext> context, int64_t folderId, ULONG kind) {
    return new Folder(std::move(context), folderId, kind);
}

} // namespace handset::mapi
