// The messaging objects, made through these functions; each starts with one reference.
#pragma once

#include <cemapi.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "database.h"
#include "message_data.h"

namespace handset::mapi {

// What a store's objects share: the connection, the store and where its folders are.
struct StoreContext {
    std::shared_ptr<Database> db;
    int64_t storeId = 0;
    std::u16string displayName;
    std::vector<std::pair<ULONG, int64_t>> folders; // FolderId tag, folder id

    std::optional<int64_t> FolderOfKind(ULONG tag) const;
    std::optional<ULONG> KindOfFolder(int64_t folderId) const;
};

// MAPI_E_NOT_FOUND when there is no such store. Caller holds the database mutex.
HRESULT LoadStoreContext(const std::shared_ptr<Database>& db, int64_t storeId,
                         std::shared_ptr<StoreContext>* context);

IMAPISession* NewSession(std::shared_ptr<Database> db);
IMsgStore* NewMsgStore(std::shared_ptr<StoreContext> context);
IMAPIFolder* NewFolder(std::shared_ptr<StoreContext> context, int64_t folderId, ULONG kind);
// A stored message (`message.id` set) or a new one; `writable` allows SetProps and
// ModifyRecipients.
IMessage* NewMessage(std::shared_ptr<StoreContext> context, MessageData message, bool writable);
IMAPITable* NewContentsTable(std::shared_ptr<StoreContext> context, int64_t folderId);

// A table whose rows are held in memory (the stores table, a recipient table).
using CellValue = std::variant<LONG, std::u16string, std::vector<BYTE>, uint64_t>;
struct Cell {
    ULONG tag;
    CellValue value;
};
using MemoryRow = std::vector<Cell>;
// `kind` names the table for fault injection ("IMAPITable::QueryRows@stores").
IMAPITable* NewMemoryTable(std::shared_ptr<Database> db, const char* kind,
                           std::vector<ULONG> columns, std::vector<MemoryRow> rows);

// OpenEntry of a store or of its folders: a folder or a message of this store.
HRESULT OpenStoreEntry(const std::shared_ptr<StoreContext>& context, ULONG entryIdSize,
                       LPENTRYID entryId, LPCIID iid, ULONG flags, ULONG* objectType,
                       LPUNKNOWN* object);

// Hands the submitted message to the transport: Sent Items, and the Inbox too when it
// is addressed to the device's own number. Caller holds the database mutex.
HRESULT Transmit(const StoreContext& context, const MessageData& message,
                 const std::vector<RecipientData>& recipients);

// After the Sent Items copy is stored: delivers the message into the Inbox of each
// recipient's device on the network, keeping as pending whatever cannot be delivered
// now. Never fails the Send.
void DeliverToNetwork(const MessageData& message, const std::vector<RecipientData>& recipients,
                      uint64_t submitted);

} // namespace handset::mapi
