// The program's way into the messaging subsystem: a session on one folder of the
// "SMS" store, the folder reader and message submission. Failures are kept as the
// codes 50001 to 50017 in the session (Submit hands its code back instead).
#pragma once

#include <cemapi.h>
#include <windows.h>

#include "store/folder_id.h"
#include "store/message_table.h"

class StoreSession {
  public:
    // Initialises messaging, logs on, finds the "SMS" store and opens `folder`. Only a
    // session whose LastError() is 0 has an open folder.
    explicit StoreSession(FolderId folder);
    // Releases the folder, the store and the logon, in that order.
    virtual ~StoreSession();

    LONG LastError() const { return lastError; }

    // Fills `table`, zero-filled on entry, with the folder's 200 newest messages, newest
    // first; a failure keeps the records read before it.
    void ReadFolder(MessageTable* table);
    // Names and numbers of a message's recipients, each joined with ";".
    void ReadRecipients(IMessage* message, MessageRecord* record);
    // Sends `text` to the numbers of `to` (split at ";" in place). False with the
    // code in *error when it fails.
    bool Submit(WCHAR* to, const WCHAR* text, LONG* error);

  private:
    bool FindSmsStore();
    bool SearchStores(IMAPITable* stores);
    void OpenFolder();
    void ReadContents(IMAPITable* contents, MessageTable* table);
    bool ReadMessage(IMessage* message, MessageRecord* record);

    FolderId folderId;
    LONG lastError;
    IMAPISession* session;
    IMsgStore* store;
    IMAPIFolder* openFolder;
};

// Splits a sender address ("\"Name\" <+15550100>" or a bare number) into the
// record's name and number, both empty on entry.
void ParseSender(const WCHAR* address, MessageRecord* record);
