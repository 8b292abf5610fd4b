// What the host's side of the store (message_store.cpp, line_store.cpp) shares: the
// "SMS" store's folders and the one-line errors of its operations.
#pragma once

#include <string>

#include "database.h"
#include "handset/message_store.h"

namespace handset::mapi {

// The folder of the first store named "SMS"; MAPI_E_NOT_FOUND when there is none.
HRESULT FindSmsFolder(Database& db, Folder folder, int64_t* folderId);

// What a failed operation says: no SMS store, a store locked by another process, or
// SQLite's message.
std::string Describe(Database& db, HRESULT hr);

inline bool Fail(std::string* error, std::string text) {
    *error = std::move(text);
    return false;
}

} // namespace handset::mapi
