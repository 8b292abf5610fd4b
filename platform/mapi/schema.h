// The store's tables, made on first use and checked on every open.
#pragma once

#include <windows.h>

#include <string>

namespace handset::mapi {

class Database;

inline constexpr int kSchemaVersion = 2;

// The five folders every store has, by the store property that names each one, in
// the order of handset::mapi::Folder.
struct FolderKind {
    ULONG tag;
    const char16_t* displayName;
    const char* key; // as the device console names it
};
inline constexpr FolderKind kFolderKinds[] = {
    {0x81060102u, u"Inbox", "inbox"},           {0x81040102u, u"Drafts", "drafts"},
    {0x35E20102u, u"Outbox", "outbox"},         {0x35E40102u, u"Sent Items", "sent"},
    {0x35E30102u, u"Deleted Items", "deleted"},
};

// Checks that the file is a store of this version or an earlier one, or empty, reading
// it only; then sets up the connection (WAL journal), makes the tables of an empty one
// and brings an earlier version's up to date. A file that
// is anything else is refused unchanged, with `why` saying what was found.
HRESULT EnsureSchema(Database& db, bool* created, std::string* why);

// Adds a store with its five folders at `position` (existing stores from there move down).
HRESULT InsertStore(Database& db, std::u16string_view name, int64_t position, int64_t* storeId);

} // namespace handset::mapi
