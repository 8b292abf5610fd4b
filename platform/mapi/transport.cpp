// The simulated SMS transport: a submitted message is sent at once. It lands in Sent
// Items, a message to the device's own number is received back into the Inbox, and one
// to another device of the network is delivered into that device's store.
#include "handset/clock.h"
#include "handset/line.h"
#include "handset/network.h"
#include "line_queue.h"
#include "message_rows.h"
#include "objects.h"
#include "text.h"

namespace handset::mapi {
namespace {

bool IsOwnNumber(std::u16string_view address, const std::string& own) {
    return !own.empty() && network::NormalizeNumber(Utf8FromUtf16(address)) == own;
}

} // namespace

HRESULT Transmit(const StoreContext& context, const MessageData& message,
                 const std::vector<RecipientData>& recipients) {
    // A phone sends it later: it waits in Outbox.
    if (std::shared_ptr<line::Line> line = line::Current(); line->QueuesInOutbox()) {
        HRESULT hr = QueueInOutbox(context, message, recipients);
        if (SUCCEEDED(hr)) {
            line->Submitted();
        }
        return hr;
    }
    Database& db = *context.db;
    std::optional<int64_t> sentItems = context.FolderOfKind(PR_IPM_SENTMAIL_ENTRYID);
    if (!sentItems) {
        return MAPI_E_NOT_FOUND;
    }
    std::string ownNumber = network::OwnNumber();
    bool toSelf = false;
    for (const RecipientData& recipient : recipients) {
        toSelf = toSelf || IsOwnNumber(recipient.address, ownNumber);
    }
    std::optional<int64_t> inbox = context.FolderOfKind(PR_CE_IPM_INBOX_ENTRYID);
    if (toSelf && !inbox) {
        return MAPI_E_NOT_FOUND;
    }
    uint64_t now = clock::Now();

    NetworkSend network;
    if (HRESULT hr = network.Owe(message, recipients, now); FAILED(hr)) {
        return hr;
    }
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
        received.sender = Utf16FromUtf8(ownNumber);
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
    if (HRESULT hr = transaction.Commit(); FAILED(hr)) {
        return hr;
    }
    network.Deliver();
    return S_OK;
}

} // namespace handset::mapi
