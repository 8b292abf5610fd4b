// The store's side of a phone line (line_store.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "message_data.h"
#include "objects.h"

namespace handset::mapi {

// Makes the line's tables when the store has none yet. Caller holds the mutex.
HRESULT EnsureLineTables(Database& db);

// A submitted message for a line that sends it later: into Outbox, owed by the line.
// Caller holds the database mutex.
HRESULT QueueInOutbox(const StoreContext& context, const MessageData& message,
                      const std::vector<RecipientData>& recipients);

// Why the line has not sent an Outbox message yet; absent when the line does not owe it.
std::optional<std::string> NotSentReason(Database& db, int64_t messageId);

} // namespace handset::mapi
