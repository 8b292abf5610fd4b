// The messaging objects, made through these functions; each starts with one reference.
#pragma once

#include <cemapi.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "database.h"
#include "handset/network.h"
#include "message_data.h"

namespace handset::mapi {

class ListedRow;

// What a store's objects share: the connection, the store and where its folders are.
struct StoreContext {
    std::shared_ptr<Database> db;
    int64_t storeId = 0;
    std::u16string displayName;
    std::vector<std::pair<ULONG, int64_t>> folders; // FolderId tag, folder id

    std::optional<int64_t> FolderOfKind(ULONG tag) const;
    std::optional<ULONG> KindOfFolder(int64_t folderId) const;
};

// The stores in the order the stores table lists them, each with its folders. Caller
// holds the database mutex.
HRESULT ReadStores(Database& db, std::vector<StoreRecord>* stores);
// MAPI_E_NOT_FOUND when there is no such store. Caller holds the database mutex.
HRESULT LoadStoreContext(const std::shared_ptr<Database>& db, int64_t storeId,
                         std::shared_ptr<StoreContext>* context);

IMAPISession* NewSession(std::shared_ptr<Database> db);
IMsgStore* NewMsgStore(std::shared_ptr<StoreContext> context);
IMAPIFolder* NewFolder(std::shared_ptr<StoreContext> context, int64_t folderId, ULONG kind);
// A stored message (`message.id` set) or a new one; `writable` allows SetProps and
// ModifyRecipients.
IMessage* NewMessage(std::shared_ptr<StoreContext> context, MessageData&& message, bool writable);
// A message read from the row a listing stands on; the caller holds the database mutex.
IMessage* NewListedMessage(const std::shared_ptr<StoreContext>& context, ListedRow* row);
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

// A Send's deliveries to the other devices of the network. Owe records each one in
// pending/ before the Sent Items copy commits; Deliver, after the commit, delivers them,
// forgetting each that lands, and tries what was pending before. Without Deliver (the
// commit failed) the object forgets what it recorded.
class NetworkSend {
  public:
    NetworkSend();
    ~NetworkSend();
    NetworkSend(const NetworkSend&) = delete;
    NetworkSend& operator=(const NetworkSend&) = delete;

    // MAPI_E_DISK_ERROR when what is owed cannot be recorded: the Send must not go then.
    HRESULT Owe(const MessageData& message, const std::vector<RecipientData>& recipients,
                uint64_t submitted);
    // Never fails the Send: what does not land stays pending.
    void Deliver();

  private:
    std::unique_ptr<network::PendingLock> lock_;
    std::vector<network::PendingDelivery> owed_;
    bool registered_ = false;
    bool committed_ = false;
};

} // namespace handset::mapi
