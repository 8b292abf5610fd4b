// A folder of the "SMS" store, named by the store property that holds its entry
// identifier.
#pragma once

#include <windows.h>

typedef ULONG FolderId;

constexpr FolderId FolderInbox = 0x81060102;
constexpr FolderId FolderDrafts = 0x81040102;
constexpr FolderId FolderOutbox = 0x35E20102;
constexpr FolderId FolderSentItems = 0x35E40102;
constexpr FolderId FolderDeletedItems = 0x35E30102;
