// IMessage: a stored or new message, its properties and recipients, and submission.
#include <cstring>
#include <new>

#include "buffers.h"
#include "fault.h"
#include "kept_blocks.h"
#include "listed_row.h"
#include "message_props.h"
#include "message_rows.h"
#include "object.h"
#include "objects.h"
#include "props.h"
#include "table.h"

namespace handset::mapi {
namespace {

// Compares the whole tag, its property type included, so a string stored under another type is not
// found and the caller may read the union member that belongs to the tag. The first match wins;
// null when there is none.
const SPropValue* FindValue(const ADRENTRY& entry, ULONG tag) {
    for (ULONG i = 0; i < entry.cValues; ++i) {
        if (entry.rgPropVals[i].ulPropTag == tag) {
            return &entry.rgPropVals[i];
        }
    }
    return nullptr;
}

// Only the address is required. An entry with nothing else becomes an "SMS" recipient of type
// MAPI_TO without a display name. Both failures come before the first write to `recipient`.
HRESULT RecipientFrom(const ADRENTRY& entry, RecipientData* recipient) {
    if (entry.cValues != 0 && entry.rgPropVals == nullptr) {
        return MAPI_E_INVALID_PARAMETER;
    }
    const SPropValue* address = FindValue(entry, PR_EMAIL_ADDRESS);
    if (address == nullptr || address->Value.lpszW == nullptr) {
        return MAPI_E_INVALID_PARAMETER;
    }
    recipient->address = address->Value.lpszW;
    if (const SPropValue* name = FindValue(entry, PR_DISPLAY_NAME);
        name != nullptr && name->Value.lpszW != nullptr) {
        recipient->displayName = std::u16string(name->Value.lpszW);
    }
    const SPropValue* type = FindValue(entry, PR_ADDRTYPE);
    recipient->addressType =
        type != nullptr && type->Value.lpszW != nullptr ? type->Value.lpszW : u"SMS";
    const SPropValue* kind = FindValue(entry, PR_RECIPIENT_TYPE);
    recipient->recipientType = kind != nullptr ? kind->Value.l : MAPI_TO;
    return S_OK;
}

using Recipients = std::vector<RecipientData>;

// A message's recipient table: the recipients as they were when it was asked for, rows
// made from them as they are read.
class RecipientTable final : public HeldRowsTable {
  public:
    // Shares the message's vector instead of copying it. That keeps the rows fixed because
    // Message::OwnRecipients copies a shared vector before it is changed.
    RecipientTable(std::shared_ptr<Database> db, std::shared_ptr<const Recipients> recipients)
        : HeldRowsTable(
              std::move(db), "recipients",
              {PR_ROWID, PR_DISPLAY_NAME, PR_EMAIL_ADDRESS, PR_ADDRTYPE, PR_RECIPIENT_TYPE}),
          recipients_(std::move(recipients)) {}

  protected:
    size_t RowCount() const override { return recipients_->size(); }

    bool WriteProperty(ULONG tag, PropWriter& writer, SPropValue& value) const override {
        const RecipientData& recipient = (*recipients_)[Current()];
        switch (tag) {
        case PR_ROWID: writer.Long(value, tag, static_cast<LONG>(Current())); return true;
        case PR_EMAIL_ADDRESS: writer.String(value, tag, recipient.address); return true;
        case PR_ADDRTYPE: writer.String(value, tag, recipient.addressType); return true;
        case PR_RECIPIENT_TYPE: writer.Long(value, tag, recipient.recipientType); return true;
        case PR_DISPLAY_NAME:
            // False reports the property as missing from this row, which differs from an empty
            // name.
            if (!recipient.displayName) {
                return false;
            }
            writer.String(value, tag, *recipient.displayName);
            return true;
        default: return false;
        }
    }

  private:
    std::shared_ptr<const Recipients> recipients_;
};

// A message lives in one of two forms: copied_ true, with its properties in copy_, or false, with
// them in data_. SetProps and ModifyRecipients change only this object; SubmitMessage hands the
// result to Transmit. Recipients are loaded when first needed and may be shared with tables or a
// listing.
class Message final : public Object<IMessage>, private PropertySource {
  public:
    // A new message has id 0 and no stored recipients, so they count as loaded. The test reads
    // data_.id, which is already set because data_ is declared before recipientsLoaded_; the
    // parameter has been moved from by then.
    Message(std::shared_ptr<StoreContext> context, MessageData&& data, bool writable)
        : context_(std::move(context)), data_(std::move(data)), writable_(writable),
          recipientsLoaded_(data_.id == 0) {}

    // Copied from the row `row` stands on; the caller holds the database mutex.
    Message(const std::shared_ptr<StoreContext>& context, ListedRow* row)
        : context_(context), writable_(false), recipientsLoaded_(false) {
        // Set even when the row is copied, because LoadRecipientsOnce looks the recipients up by
        // this id.
        data_.id = row->ListedId();
        data_.folderId = row->ListedFolder();
        copied_ = row->CopyRow(&copy_);
        if (!copied_) {
            row->ReadRow(&data_); // texts too long to keep inline
        } else if (copy_.senderLength < 0) {
            // Only a message without a sender takes recipients from the listing. If the listing
            // cannot give them, the result is null, recipientsLoaded_ stays false and the store is
            // asked on first use.
            recipients_ = row->RowRecipients();
            recipientsLoaded_ = recipients_ != nullptr;
        }
    }

    // Messages come and go once for every message a folder read opens: a thread keeps a
    // few of their blocks.
    static void* operator new(size_t) {
        // The size argument can be ignored because the class is final: every block is exactly
        // sizeof(Message). Take and Give must name the same size and count, or they would use
        // different lists.
        void* block = KeptBlocks<sizeof(Message), 4>::Take();
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return block;
    }
    static void operator delete(void* block) { KeptBlocks<sizeof(Message), 4>::Give(block); }

    HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                     LPSPropValue* props) override {
        // A message opened from a listing, read one property at a time as a folder read
        // reads it: straight from its copy of the row.
        if (copied_ && !faults::Watching() && IsOneTagRead(tags, flags, count, props)) [[likely]] {
            // Skips the fault check, which is why the condition demands that no fault rule is
            // being watched. Any other request, or a message not copied from a row, goes through
            // GetAnyProps.
            return ReadOneProperty(
                [this](ULONG tag, PropWriter& writer, SPropValue& value) {
                    return WriteCopiedProperty(copy_, context_->storeId, tag, writer, value);
                },
                tags->aulPropTag[0], count, props);
        }
        return GetAnyProps(tags, flags, count, props);
    }

    // Checks every value before storing the first, so an invalid parameter changes nothing. A
    // property the message does not take is no failure: for PR_SUBJECT followed by PR_ROWID the
    // subject is stored, the result is S_OK and `problems` lists index 1 with MAPI_E_NO_ACCESS.
    HRESULT SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) override {
        if (problems != nullptr) {
            *problems = nullptr;
        }
        if (HRESULT fault = FaultResult("IMessage::SetProps"); FAILED(fault)) {
            return fault;
        }
        if (values == nullptr && count != 0) {
            return MAPI_E_INVALID_PARAMETER;
        }
        if (!writable_ || submitted_) {
            return MAPI_E_NO_ACCESS;
        }
        // Store builds strings straight from these pointers, so a null one must be stopped here.
        for (ULONG i = 0; i < count; ++i) {
            if (PROP_TYPE(values[i].ulPropTag) == PT_UNICODE && values[i].Value.lpszW == nullptr) {
                return MAPI_E_INVALID_PARAMETER;
            }
        }
        std::vector<SPropProblem> refused;
        for (ULONG i = 0; i < count; ++i) {
            if (!Store(values[i])) {
                refused.push_back({i, values[i].ulPropTag, MAPI_E_NO_ACCESS});
            }
        }
        if (problems != nullptr && !refused.empty()) {
            // The struct already declares one element, so the size is counted from the start of
            // aProblem. Two refused values need 4 + 2 * 12 = 28 bytes.
            size_t size =
                offsetof(SPropProblemArray, aProblem) + refused.size() * sizeof(SPropProblem);
            auto* array = static_cast<LPSPropProblemArray>(AllocateBuffer(size));
            if (array == nullptr) {
                return MAPI_E_NOT_ENOUGH_MEMORY;
            }
            array->cProblem = static_cast<ULONG>(refused.size());
            std::memcpy(array->aProblem, refused.data(), refused.size() * sizeof(SPropProblem));
            *problems = array;
        }
        return S_OK;
    }

    HRESULT GetRecipientTable(ULONG flags, LPMAPITABLE* table) override {
        if (table == nullptr) {
            return MAPI_E_INVALID_PARAMETER;
        }
        *table = nullptr;
        if (HRESULT fault = FaultResult("IMessage::GetRecipientTable"); FAILED(fault)) {
            return fault;
        }
        if ((flags & ~MAPI_UNICODE) != 0) {
            return MAPI_E_UNKNOWN_FLAGS;
        }
        if (HRESULT hr = LoadRecipientsOnce(); FAILED(hr)) {
            return hr;
        }
        // A new message without recipients still has no vector, and the table reads its row count
        // through the pointer.
        if (recipients_ == nullptr) {
            recipients_ = std::make_shared<Recipients>();
        }
        *table = new RecipientTable(context_->db, recipients_);
        return S_OK;
    }

    // With flags 0 the list replaces the recipients, with MODRECIP_ADD it is appended: A stored
    // and B given leaves B, or A and B. All entries are converted into `added` first, so one bad
    // entry leaves the recipients as they were.
    HRESULT ModifyRecipients(ULONG flags, LPADRLIST list) override {
        if (HRESULT fault = FaultResult("IMessage::ModifyRecipients"); FAILED(fault)) {
            return fault;
        }
        if (list == nullptr) {
            return MAPI_E_INVALID_PARAMETER;
        }
        if (flags != 0 && flags != MODRECIP_ADD) {
            return MAPI_E_NO_SUPPORT;
        }
        if (!writable_ || submitted_) {
            return MAPI_E_NO_ACCESS;
        }
        std::vector<RecipientData> added(list->cEntries);
        for (ULONG i = 0; i < list->cEntries; ++i) {
            if (HRESULT hr = RecipientFrom(list->aEntries[i], &added[i]); FAILED(hr)) {
                return hr;
            }
        }
        // Needed even when the list is about to be replaced: otherwise a later LoadRecipientsOnce
        // would still read the stored recipients into the changed vector.
        if (HRESULT hr = LoadRecipientsOnce(); FAILED(hr)) {
            return hr;
        }
        Recipients& recipients = OwnRecipients();
        if (flags == 0) {
            recipients.clear(); // without MODRECIP_ADD the list replaces the recipients
        }
        recipients.insert(recipients.end(), added.begin(), added.end());
        return S_OK;
    }

    HRESULT SubmitMessage(ULONG flags) override {
        if (HRESULT fault = FaultResult("IMessage::SubmitMessage"); FAILED(fault)) {
            return fault;
        }
        if (flags != 0) {
            return MAPI_E_UNKNOWN_FLAGS;
        }
        if (!writable_ || submitted_) {
            return MAPI_E_NO_ACCESS;
        }
        if (HRESULT hr = LoadRecipientsOnce(); FAILED(hr)) {
            return hr;
        }
        if (recipients_ == nullptr || recipients_->empty()) {
            return MAPI_E_NO_RECIPIENTS;
        }
        // Taken only after LoadRecipientsOnce, which locks the same mutex itself when it has to
        // read the store.
        std::lock_guard guard(context_->db->Mutex());
        if (HRESULT hr = Transmit(*context_, data_, *recipients_); FAILED(hr)) {
            return hr;
        }
        // Set only on success, so a failed submission can be tried again. From here on SetProps,
        // ModifyRecipients and SubmitMessage return MAPI_E_NO_ACCESS.
        submitted_ = true;
        return S_OK;
    }

  protected:
    std::span<const IID* const> Interfaces() const override {
        static constexpr const IID* kInterfaces[] = {&IID_IMAPIProp, &IID_IMessage};
        return kInterfaces;
    }

  private:
    // The general path, with the fault check. An injected failure clears both outputs first, so
    // the caller finds no stale count or pointer.
    [[gnu::noinline]] HRESULT GetAnyProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                                          LPSPropValue* props) {
        if (HRESULT fault = FaultResult("IMessage::GetProps"); FAILED(fault)) {
            if (count != nullptr) {
                *count = 0;
            }
            if (props != nullptr) {
                *props = nullptr;
            }
            return fault;
        }
        return GetPropsWith(
            [this](ULONG tag, PropWriter& writer, SPropValue& value) {
                // The qualified name calls this class's version directly, without virtual
                // dispatch.
                return Message::WriteProperty(tag, writer, value);
            },
            [this](LPSPropTagArray all, ULONG how, ULONG* n, LPSPropValue* values) {
                return GetPropsOf(*this, all, how, n, values);
            },
            tags, flags, count, props);
    }

    bool WriteProperty(ULONG tag, PropWriter& writer, SPropValue& value) const override {
        // copy_ holds the properties only when copied_ is set; otherwise they are in data_.
        return copied_ ? WriteCopiedProperty(copy_, context_->storeId, tag, writer, value)
                       : WriteMessageProperty(data_, context_->storeId, tag, writer, value);
    }

    std::vector<ULONG> PropertyTags() const override {
        return copied_ ? CopiedPropertyTags(copy_) : MessagePropertyTags(data_);
    }

    // False for a property a message does not take.
    bool Store(const SPropValue& value) {
        // Joins the two halves of a FILETIME: high 1 and low 5 give 4294967301. The cast must come
        // before the shift, since a 32-bit value cannot be shifted by 32.
        auto ticks = [&value] {
            return (static_cast<uint64_t>(value.Value.ft.dwHighDateTime) << 32) |
                   value.Value.ft.dwLowDateTime;
        };
        switch (value.ulPropTag) {
        // The text is copied, so the caller may free its values after SetProps.
        case PR_SUBJECT: data_.subject = std::u16string(value.Value.lpszW); return true;
        case PR_SENDER_EMAIL_ADDRESS: data_.sender = std::u16string(value.Value.lpszW); return true;
        case PR_MESSAGE_FLAGS: data_.flags = value.Value.l; return true;
        case PR_MSG_STATUS: data_.status = value.Value.l; return true;
        case PR_MESSAGE_DELIVERY_TIME: data_.deliveryTime = ticks(); return true;
        case PR_LAST_MODIFICATION_TIME: data_.modificationTime = ticks(); return true;
        default: return false;
        }
    }

    // The recipients the listing read along, else those of the store.
    HRESULT LoadRecipientsOnce() {
        if (recipientsLoaded_) {
            return S_OK;
        }
        // Present when the row was read whole into data_. The vector is moved out and the optional
        // reset, so they have one owner.
        if (data_.listedRecipients) {
            recipients_ = std::make_shared<Recipients>(std::move(*data_.listedRecipients));
            data_.listedRecipients.reset();
            recipientsLoaded_ = true;
            return S_OK;
        }
        std::lock_guard guard(context_->db->Mutex());
        HRESULT hr = LoadRecipients(*context_->db, data_.id, &OwnRecipients());
        // After a failure the flag stays false and the next call tries again.
        recipientsLoaded_ = SUCCEEDED(hr);
        return hr;
    }

    // The recipients to change: a table handed out keeps the ones it was made from.
    Recipients& OwnRecipients() {
        if (recipients_ == nullptr) {
            recipients_ = std::make_shared<Recipients>();
        } else if (recipients_.use_count() > 1) {
            // A count above 1 means that a table or the listing also holds the vector. With one
            // table open the count is 2: the message goes on with a copy and the table keeps the
            // old rows.
            recipients_ = std::make_shared<Recipients>(*recipients_);
        }
        return *recipients_;
    }

    std::shared_ptr<StoreContext> context_;
    MessageData data_;
    std::shared_ptr<Recipients> recipients_; // none yet when null
    bool writable_;
    bool recipientsLoaded_;
    bool submitted_ = false;
    // Opened from a listing: its properties are copy_ (data_ holds its id alone).
    bool copied_ = false;
    // Meaningful only while copied_ is true; when the texts do not fit, data_ is used instead.
    RowCopy copy_;
};

} // namespace

IMessage* NewMessage(std::shared_ptr<StoreContext> context, MessageData&& message, bool writable) {
    return new Message(std::move(context), std::move(message), writable);
}

// The caller holds the database mutex, since the constructor reads the row. The message is not
// writable, so it can be read but neither changed nor submitted.
IMessage* NewListedMessage(const std::shared_ptr<StoreContext>& context, ListedRow* row) {
    return new Message(context, row);
}

} // namespace handset::mapi
