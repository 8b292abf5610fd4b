/*
 * Builds the session in stages, each needing the one before: MAPI initialised, logged on, the
 * store found, then the folder opened through an entry ID that the store keeps as a property. The
 * first stage to fail puts its code in lastError and ends the chain. The destructor then undoes
 * only the stages that were reached, newest first.
 */
#include "store/store_session.h"

#include <wcrt.h>

#include "store/property_read.h"

HRESULT ReadProperty(IMAPIProp* object, ULONG tag, LPSPropValue* value) {
    SizedSPropTagArray(1, tags) = {1, {tag}};
    ULONG count = 0;
    *value = NULL;
    // A property the object lacks still gives a success code, with the type in the returned tag
    // changed to PT_ERROR. Callers therefore need Carries as well as FAILED.
    return object->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count, value);
}

StoreSession::StoreSession(FolderId folder)
    : folderId(folder), lastError(0), session(NULL), store(NULL), openFolder(NULL) {
    if (FAILED(MAPIInitialize(NULL))) {
        lastError = 50001;
        return;
    }
    if (FAILED(MAPILogonEx(0, NULL, NULL, MAPI_ALLOW_OTHERS, &session))) {
        session = NULL;
        lastError = 50002;
        return;
    }
    if (FindSmsStore()) {
        OpenFolder();
    }
}

StoreSession::~StoreSession() {
    if (openFolder != NULL) {
        IMAPIFolder* folder = openFolder;
        openFolder = NULL;
        folder->Release();
    }
    if (store != NULL) {
        IMsgStore* opened = store;
        store = NULL;
        opened->Release();
    }
    if (session != NULL) {
        // Logoff is a call on the session object, so it has to come before the last Release.
        session->Logoff(0, 0, 0);
        IMAPISession* loggedOn = session;
        session = NULL;
        loggedOn->Release();
    }
    // A library that did not initialise is not uninitialised: that would undo
    // another user's initialisation.
    if (lastError != 50001) {
        MAPIUninitialize();
    }
}

bool StoreSession::FindSmsStore() {
    IMAPITable* stores = NULL;
    if (FAILED(session->GetMsgStoresTable(MAPI_UNICODE, &stores))) {
        lastError = 50003;
        return false;
    }
    bool found = SearchStores(stores);
    stores->Release();
    return found;
}

// Opens each store in turn and keeps the first whose name is "SMS", in any case.
bool StoreSession::SearchStores(IMAPITable* stores) {
    for (;;) {
        LPSRowSet rows = NULL;
        // Each call moves the table's cursor on by one row, so the loop walks the stores without
        // an index. The end of the table is a success with no rows.
        if (FAILED(stores->QueryRows(1, 0, &rows))) {
            lastError = 50007;
            return false;
        }
        if (rows->cRows == 0) {
            FreeProws(rows);
            lastError = 50010;
            return false;
        }
        const SRow& row = rows->aRow[0];
        ULONG idSize = 0;
        LPENTRYID id = NULL;
        if (row.cValues > 0 && PROP_TYPE(row.lpProps[0].ulPropTag) == PT_BINARY) {
            idSize = row.lpProps[0].Value.bin.cb;
            id = reinterpret_cast<LPENTRYID>(row.lpProps[0].Value.bin.lpb);
        }
        HRESULT hr = session->OpenMsgStore(0, idSize, id, NULL, 0, &store);
        // `id` points into the row, so the row is freed only after the open has used it.
        FreeProws(rows);
        if (FAILED(hr)) {
            store = NULL;
            lastError = 50008;
            return false;
        }
        LPSPropValue name = NULL;
        if (FAILED(ReadProperty(store, PR_DISPLAY_NAME, &name))) {
            MAPIFreeBuffer(name);
            // `store` stays set here and is released by the destructor.
            lastError = 50009;
            return false;
        }
        // Carries comes first because an error value holds no string to compare.
        bool isSms =
            Carries(name, PR_DISPLAY_NAME) && _wcsicmp(name->Value.lpszW, TEXT("SMS")) == 0;
        MAPIFreeBuffer(name);
        if (isSms) {
            return true;
        }
        IMsgStore* other = store;
        store = NULL;
        other->Release();
    }
}

void StoreSession::OpenFolder() {
    LPSPropValue id = NULL;
    // folderId is itself the tag of the store property that holds the folder's entry ID.
    HRESULT hr = ReadProperty(store, folderId, &id);
    if (FAILED(hr) || !Carries(id, folderId)) {
        MAPIFreeBuffer(id);
        lastError = 50011;
        return;
    }
    ULONG objectType = 0;
    IUnknown* folder = NULL;
    hr = store->OpenEntry(id->Value.bin.cb, reinterpret_cast<LPENTRYID>(id->Value.bin.lpb), NULL,
                          MAPI_MODIFY, &objectType, &folder);
    if (FAILED(hr)) {
        lastError = 50012;
    } else {
        openFolder = static_cast<IMAPIFolder*>(folder);
    }
    // OpenEntry reads the ID out of this buffer, so it is freed after the call, on success and
    // failure alike.
    MAPIFreeBuffer(id);
}
