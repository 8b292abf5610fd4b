// Opens the "SMS" store and one of its folders straight through the interface, for
// tests that look at the folder's tables and messages.
#pragma once

#include <cemapi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Logs on, steps through the stores table to the row named "SMS", opens that store, asks it for
// the entry id held under folderTag and opens the folder, all in the constructor. EntryIds then
// works on the open folder and Open on the open store, so both need a constructor that got to its
// end. The three pointers are shared with the tests and stay null from the step where the
// constructor stopped. The destructor gives everything back in reverse: folder, store, session,
// library. Messages from Open belong to the caller.
class OpenSmsFolder {
  public:
    explicit OpenSmsFolder(ULONG folderTag) {
        EXPECT_EQ(MAPIInitialize(nullptr), S_OK);
        EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_ALLOW_OTHERS, &session), S_OK);
        if (session == nullptr) {
            return;
        }
        IMAPITable* stores = nullptr;
        EXPECT_EQ(session->GetMsgStoresTable(MAPI_UNICODE, &stores), S_OK);
        for (;;) {
            LPSRowSet rows = nullptr;
            // Each fetch moves the table's cursor on by one row, so a row set with no rows marks
            // the end of the table.
            EXPECT_EQ(stores->QueryRows(1, 0, &rows), S_OK);
            bool done = rows->cRows == 0;
            // Columns are read by position in the table's default set: 0 is the entry id, 1 the
            // display name.
            if (!done && std::u16string(rows->aRow[0].lpProps[1].Value.lpszW) == u"SMS") {
                const SBinary& id = rows->aRow[0].lpProps[0].Value.bin;
                // The id points into the row set, so the store has to be opened before FreeProws.
                EXPECT_EQ(session->OpenMsgStore(0, id.cb, reinterpret_cast<LPENTRYID>(id.lpb),
                                                nullptr, 0, &store),
                          S_OK);
                done = true;
            }
            FreeProws(rows);
            if (done) {
                break;
            }
        }
        stores->Release();
        if (store == nullptr) {
            return;
        }
        // The macro declares a fixed-size struct laid out like SPropTagArray, which is why its
        // address is cast for the call.
        SizedSPropTagArray(1, tags) = {1, {folderTag}};
        ULONG count = 0;
        LPSPropValue id = nullptr;
        EXPECT_EQ(
            store->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count, &id),
            S_OK);
        ULONG type = 0;
        IUnknown* opened = nullptr;
        EXPECT_EQ(store->OpenEntry(id->Value.bin.cb, reinterpret_cast<LPENTRYID>(id->Value.bin.lpb),
                                   nullptr, MAPI_MODIFY, &type, &opened),
                  S_OK);
        folder = static_cast<IMAPIFolder*>(opened);
        // The entry id passed to OpenEntry lies in this buffer, so it is freed only now.
        MAPIFreeBuffer(id);
    }

    ~OpenSmsFolder() {
        // Both pointers are cast to IUnknown so that one list can hold them; the folder goes
        // before the store it came from.
        for (IUnknown* object : {static_cast<IUnknown*>(folder), static_cast<IUnknown*>(store)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        if (session != nullptr) {
            session->Logoff(0, 0, 0);
            session->Release();
        }
        // Runs even when the logon failed, to pair with the MAPIInitialize in the constructor.
        MAPIUninitialize();
    }

    // The entry ids of the folder's contents, sorted as asked, one row per fetch.
    std::vector<std::vector<BYTE>> EntryIds(ULONG order) {
        std::vector<std::vector<BYTE>> ids;
        IMAPITable* contents = nullptr;
        EXPECT_EQ(folder->GetContentsTable(0, &contents), S_OK);
        // With a single column asked for, the entry id is lpProps[0] in each row.
        SizedSPropTagArray(1, columns) = {1, {PR_ENTRYID}};
        EXPECT_EQ(contents->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
        SizedSSortOrderSet(1, sort) = {1, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, order}}};
        EXPECT_EQ(contents->SortTable(reinterpret_cast<LPSSortOrderSet>(&sort), 0), S_OK);
        for (;;) {
            LPSRowSet rows = nullptr;
            EXPECT_EQ(contents->QueryRows(1, 0, &rows), S_OK);
            if (rows->cRows == 0) {
                FreeProws(rows);
                break;
            }
            EXPECT_EQ(rows->aRow[0].cValues, 1u);
            const SBinary& id = rows->aRow[0].lpProps[0].Value.bin;
            // Copies the bytes out, as the row set they lie in is freed next.
            ids.emplace_back(id.lpb, id.lpb + id.cb);
            FreeProws(rows);
        }
        contents->Release();
        return ids;
    }

    // Opens a message read-only through the store.
    IMessage* Open(std::vector<BYTE> id) {
        ULONG type = 0;
        IUnknown* opened = nullptr;
        EXPECT_EQ(store->OpenEntry(static_cast<ULONG>(id.size()),
                                   reinterpret_cast<LPENTRYID>(id.data()), nullptr, 0, &type,
                                   &opened),
                  S_OK);
        EXPECT_EQ(type, MAPI_MESSAGE);
        // The caller owns this reference and must release it.
        return static_cast<IMessage*>(opened);
    }

    IMAPISession* session = nullptr;
    IMsgStore* store = nullptr;
    IMAPIFolder* folder = nullptr;
};

// One property of an object, as the text it holds ("" when it is missing).
inline std::u16string TextOf(IMAPIProp* object, ULONG tag) {
    SizedSPropTagArray(1, tags) = {1, {tag}};
    ULONG count = 0;
    LPSPropValue value = nullptr;
    std::u16string text;
    // A missing property still counts as success, with a warning code, but its tag comes back with
    // the type PT_ERROR. Comparing the tag keeps an error value from being read as a string
    // pointer.
    if (SUCCEEDED(object->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count,
                                   &value)) &&
        value->ulPropTag == tag) {
        text = value->Value.lpszW;
    }
    MAPIFreeBuffer(value);
    return text;
}
