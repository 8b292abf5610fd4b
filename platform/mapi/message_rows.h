// The messages and recipients tables: reading and writing whole messages.
#pragma once

#include <windows.h>

#include <vector>

#include "database.h"
#include "message_data.h"

namespace handset::mapi {

// Contents of a folder: columns as ReadListed expects them, ?1 the folder.
extern const char* const kListNewestFirst;
extern const char* const kListOldestFirst;
extern const char* const kListByCreation;
// The recipients of the messages of the two listings by delivery time, in the same
// order: at least one row per message, its id first, then ReadRecipient's columns
// (NULL for a message without recipients).
extern const char* const kRecipientsNewestFirst;
extern const char* const kRecipientsOldestFirst;

// Reads a recipient from `statement`, its columns starting at `first`.
void ReadRecipient(const Statement& statement, int first, RecipientData* recipient);

// Reads the columns of a listing of folder `folderId` into `message`.
void ReadListed(const Statement& statement, int64_t folderId, MessageData* message);

// MAPI_E_NOT_FOUND unless the message lies in a folder of `storeId`.
HRESULT LoadMessage(Database& db, int64_t id, int64_t storeId, MessageData* message);
HRESULT LoadRecipients(Database& db, int64_t messageId, std::vector<RecipientData>* recipients);
HRESULT InsertMessage(Database& db, const MessageData& message,
                      const std::vector<RecipientData>& recipients, int64_t* id);
HRESULT DeleteMessage(Database& db, int64_t id);
// The folder of `kind` (a FolderId tag) in a store.
HRESULT FindFolder(Database& db, int64_t storeId, ULONG kind, int64_t* folderId);

} // namespace handset::mapi
