// The simulated SMS transport: a submitted message is sent at once. It lands in Sent
// Items, and a message to the device's own number is received back into the Inbox.
#include "handset/clock.h"
#include "handset/device_root.h"
#include "message_rows.h"
#include "objects.h"
#include "text.h"

namespace handset::mapi {
namespace {

std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == u' ') {
        text.remove_suffix(1);
    }
    return text;
}

bool IsOwnNumber(std::u16string_view address, std::u16string_view own) {
    return !own.empty() && Trimmed(address) == own;
}

} // namespace

HRESULT Transmit(const StoreContext& context, const MessageData& message,
                 const std::vector<RecipientData>& recipients) {
    Database& db = *context.db;
    std::optional<int64_t> sentItems = context.FolderOfKind(PR_IPM_SENTMAIL_ENTRYID);
    if (!sentItems) {
        return MAPI_E_NOT_FOUND;
    }
    std::u16string ownNumber = Utf16FromUtf8(device::Setting("own_number", "+15550100"));
    bool toSelf = false;
    for (const RecipientData& recipient : recipients) {
        toSelf = toSelf || IsOwnNumber(recipient.address, ownNumber);
    }
    std::optional<int64_t> inbox = context.FolderOfKind(PR_CE_IPM_INBOX_ENTRYID);
    if (toSelf && !inbox) {
        return MAPI_E_NOT_FOUND;
    }
    uint64_t now = clock::Now();

    Transaction transaction(db);
    if (HRESULT hr = transaction.Begin(); FAILED(hr)) {
        return hr;
    }
    MessageData sent = message;
    sent.id = 0;
    sent.folderId = *sentItems;
    sent.flags = MSGFLAG_READ | MSGFLAG_FROMME;
    sent.deliveryTime = now;
    sent.modificationTime = now;
    sent.sender.reset();
    int64_t id;
    if (HRESULT hr = InsertMessage(db, sent, recipients, &id); FAILED(hr)) {
        return hr;
    }
    if (toSelf) {
        MessageData received = message;
        received.id = 0;
        received.folderId = *inbox;
        received.flags = 0;
        received.sender = ownNumber;
        received.deliveryTime = now;
        received.modificationTime = now;
        if (HRESULT hr = InsertMessage(db, received, {}, &id); FAILED(hr)) {
            return hr;
        }
    }
    // A stored draft that is sent leaves its folder.
    if (message.id != 0) {
        if (HRESULT hr = DeleteMessage(db, message.id); FAILED(hr)) {
            return hr;
        }
    }
    return transaction.Commit();
}

} // namespace handset::mapi
