// The messages of the folder shown: a fixed table of records, newest first.
#pragma once

#include <windows.h>

#include "store/folder_id.h"

constexpr int MessageCapacity = 200;
constexpr int RecordNameLength = 1024;
constexpr int RecordNumberLength = 1024;
constexpr int RecordBodyLength = 480;

// Texts are zero-terminated inside their fields.
struct MessageRecord {
    WCHAR name[RecordNameLength];     // sender's name, or the recipients' names joined by ";"
    WCHAR number[RecordNumberLength]; // sender's number, or the recipients' numbers
    WCHAR body[RecordBodyLength];
    FILETIME time; // delivery time, else last modification, else 0
    LONG flags;    // MSGFLAG_* bits, or -1 when the message has none
    LONG mode;     // a ComposeMode; 0 inside the table
};

// What the compose screen does with the record it is handed.
enum ComposeMode : LONG {
    ComposeReply = 0,   // the record's number goes into To
    ComposeForward = 1, // the record's body goes into the text
    ComposeEdit = 2,    // a message of Drafts or Outbox
};

struct MessageTable {
    FolderId folder;
    LONG count;
    MessageRecord records[MessageCapacity];
};

static_assert(sizeof(MessageRecord) == 5072);
static_assert(sizeof(MessageTable) == 1014408);

// The record that the open read view or compose screen received; null otherwise.
extern MessageRecord* CurrentRecord;
