#include <wcrt.h>

#include <cstring>

#include "store/property_read.h"
#include "store/store_session.h"

namespace {

// How much of a sender address, and of each text taken from it, is looked at.
constexpr size_t AddressLength = 255;
constexpr size_t PartLength = 50;

// Copies `from` up to its end or `most` characters, whichever comes first, and ends it
// when it ended before; answers how many it copied. Unlike wcsncpy it leaves what follows
// as it is: the fields of a table are zero-filled before it is read.
size_t CopyText(WCHAR* to, const WCHAR* from, size_t most) {
    size_t length = wcsnlen(from, most);
    std::memcpy(to, from, length * sizeof(WCHAR));
    if (length < most) {
        to[length] = 0;
    }
    return length;
}

// Appends a recipient's name or number to its field, after ";" when the field has one.
void AppendRecipientText(WCHAR* field, const WCHAR* value) {
    if (field[0] == 0) {
        size_t kept = CharacterCut(value, PartLength);
        CopyText(field, value, kept);
        field[kept] = 0;
        return;
    }
    size_t length = wcslen(field);
    size_t added = wcslen(value);
    if (length + 1 + added <= RecordNameLength - 1) {
        field[length] = ';';
        std::memcpy(field + length + 1, value, (added + 1) * sizeof(WCHAR));
    }
}

void CopyPart(WCHAR* field, const WCHAR* start, size_t length) {
    length = CharacterCut(start, length, PartLength);
    wcsncpy(field, start, length);
    field[length] = 0;
}

} // namespace

void StoreSession::ReadFolder(MessageTable* table) {
    table->count = 0;
    if (openFolder == NULL) {
        return;
    }
    IMAPITable* contents = NULL;
    if (FAILED(openFolder->GetContentsTable(0, &contents))) {
        lastError = 50003;
        return;
    }
    ReadContents(contents, table);
    contents->Release();
}

void StoreSession::ReadContents(IMAPITable* contents, MessageTable* table) {
    SizedSPropTagArray(1, columns) = {1, {PR_ENTRYID}};
    if (FAILED(contents->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0))) {
        lastError = 50015;
        return;
    }
    SizedSSortOrderSet(1,
                       newestFirst) = {1, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND}}};
    if (FAILED(contents->SortTable(reinterpret_cast<LPSSortOrderSet>(&newestFirst), 0))) {
        lastError = 50016;
        return;
    }
    LPSRowSet rows = NULL;
    IUnknown* entry = NULL;
    for (;;) {
        if (FAILED(contents->QueryRows(1, 0, &rows))) {
            rows = NULL;
            lastError = 50007;
            break;
        }
        if (rows->cRows == 0) {
            break;
        }
        const SRow& row = rows->aRow[0];
        if (row.cValues == 0 || row.lpProps[0].ulPropTag != PR_ENTRYID) {
            lastError = 50008;
            break;
        }
        ULONG objectType = 0;
        if (FAILED(store->OpenEntry(row.lpProps[0].Value.bin.cb,
                                    reinterpret_cast<LPENTRYID>(row.lpProps[0].Value.bin.lpb), NULL,
                                    0, &objectType, &entry))) {
            entry = NULL;
            lastError = 50008;
            break;
        }
        if (objectType != MAPI_MESSAGE) {
            lastError = 50008;
            break;
        }
        FreeProws(rows);
        rows = NULL;
        if (!ReadMessage(static_cast<IMessage*>(entry), &table->records[table->count])) {
            break;
        }
        table->count++;
        entry->Release();
        entry = NULL;
        if (table->count == MessageCapacity) {
            break;
        }
    }
    if (entry != NULL) {
        entry->Release();
    }
    if (rows != NULL) {
        FreeProws(rows);
    }
}

// Reads the message's properties one request at a time; false (with 50014) when a
// read fails or the message has no text.
bool StoreSession::ReadMessage(IMessage* message, MessageRecord* record) {
    LPSPropValue value = NULL;
    if (FAILED(ReadProperty(message, PR_SUBJECT, &value)) || !Carries(value, PR_SUBJECT)) {
        MAPIFreeBuffer(value);
        lastError = 50014;
        return false;
    }
    // A cut inside a character (half a surrogate pair, a letter without its accent, part
    // of an emoji sequence) would leave a broken one, which a forward would send on.
    // A text that fits is copied whole without a second walk along it.
    size_t kept = CopyText(record->body, value->Value.lpszW, RecordBodyLength - 1);
    if (kept == RecordBodyLength - 1) {
        kept = CharacterCut(value->Value.lpszW, RecordBodyLength - 1);
        std::memset(record->body + kept, 0, (RecordBodyLength - kept) * sizeof(WCHAR));
    }
    record->body[kept] = 0;
    MAPIFreeBuffer(value);

    // The entry identifier is read as the store expects and not used.
    ReadProperty(message, PR_ENTRYID, &value);
    MAPIFreeBuffer(value);

    if (FAILED(ReadProperty(message, PR_MESSAGE_FLAGS, &value))) {
        MAPIFreeBuffer(value);
        lastError = 50014;
        return false;
    }
    record->flags = Carries(value, PR_MESSAGE_FLAGS) ? value->Value.l : -1;
    MAPIFreeBuffer(value);

    if (FAILED(ReadProperty(message, PR_SENDER_EMAIL_ADDRESS, &value))) {
        MAPIFreeBuffer(value);
        lastError = 50014;
        return false;
    }
    if (Carries(value, PR_SENDER_EMAIL_ADDRESS)) {
        ParseSender(value->Value.lpszW, record);
    } else {
        ReadRecipients(message, record);
    }
    MAPIFreeBuffer(value);

    if (FAILED(ReadProperty(message, PR_MESSAGE_DELIVERY_TIME, &value))) {
        MAPIFreeBuffer(value);
        lastError = 50014;
        return false;
    }
    if (Carries(value, PR_MESSAGE_DELIVERY_TIME)) {
        record->time = value->Value.ft;
        MAPIFreeBuffer(value);
        return true;
    }
    MAPIFreeBuffer(value);
    if (FAILED(ReadProperty(message, PR_LAST_MODIFICATION_TIME, &value))) {
        MAPIFreeBuffer(value);
        lastError = 50014;
        return false;
    }
    if (Carries(value, PR_LAST_MODIFICATION_TIME)) {
        record->time = value->Value.ft;
    }
    MAPIFreeBuffer(value);
    return true;
}

void StoreSession::ReadRecipients(IMessage* message, MessageRecord* record) {
    IMAPITable* recipients = NULL;
    if (FAILED(message->GetRecipientTable(0, &recipients))) {
        lastError = 50017;
        return;
    }
    for (;;) {
        LPSRowSet rows = NULL;
        if (FAILED(recipients->QueryRows(1, 0, &rows))) {
            break;
        }
        if (rows->cRows == 0) {
            FreeProws(rows);
            break;
        }
        const SRow& row = rows->aRow[0];
        for (ULONG i = 0; i < row.cValues; i++) {
            const SPropValue& value = row.lpProps[i];
            if (value.ulPropTag == PR_DISPLAY_NAME) {
                AppendRecipientText(record->name, value.Value.lpszW);
            } else if (value.ulPropTag == PR_EMAIL_ADDRESS) {
                AppendRecipientText(record->number, value.Value.lpszW);
            }
        }
        FreeProws(rows);
    }
    recipients->Release();
}

void ParseSender(const WCHAR* address, MessageRecord* record) {
    // One walk along the address as far as it is looked at: the first "<" and ">", the
    // first and the last quote.
    const WCHAR* open = NULL;
    const WCHAR* close = NULL;
    const WCHAR* firstQuote = NULL;
    const WCHAR* lastQuote = NULL;
    for (const WCHAR* at = address; at < address + AddressLength && *at != 0; ++at) {
        if (*at == '<') {
            open = open == NULL ? at : open;
        } else if (*at == '>') {
            close = close == NULL ? at : close;
        } else if (*at == '"') {
            firstQuote = firstQuote == NULL ? at : firstQuote;
            lastQuote = at;
        }
    }
    if (open != NULL && close != NULL && close > open) {
        CopyPart(record->number, open + 1, static_cast<size_t>(close - open - 1));
    }
    if (firstQuote != NULL && lastQuote != firstQuote) {
        CopyPart(record->name, firstQuote + 1, static_cast<size_t>(lastQuote - firstQuote - 1));
    }
    if (record->name[0] == 0 && record->number[0] == 0 && address[0] != 0) {
        CopyPart(record->number, address, PartLength);
    }
}
