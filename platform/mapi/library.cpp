// The library's entry points: initialisation (counted) and logon.
#include <atomic>

#include "database.h"
#include "fault.h"
#include "handset/device_root.h"
#include "objects.h"

using namespace handset::mapi;

namespace {
// Initialisations not yet undone; logon is refused while this is 0.
std::atomic<int> initializations{0};
}

HRESULT MAPIInitialize(LPVOID) {
    if (HRESULT fault = FaultResult("MAPIInitialize"); FAILED(fault)) {
        return fault;
    }
    initializations.fetch_add(1);
    return S_OK;
}

void MAPIUninitialize() {
    int count = initializations.load();
    // Never drops below zero, even with surplus calls. A failed exchange reloads the count: if two
    // threads both read 1, one stores 0 and the other then sees 0 and stops.
    while (count > 0 && !initializations.compare_exchange_weak(count, count - 1)) {
    }
}

HRESULT MAPILogonEx(ULONG_PTR, LPWSTR, LPWSTR, FLAGS, LPMAPISESSION* session) {
    if (session == nullptr) {
        return MAPI_E_INVALID_PARAMETER;
    }
    *session = nullptr;
    if (HRESULT fault = FaultResult("MAPILogonEx", {}, MAPI_E_LOGON_FAILED); FAILED(fault)) {
        return fault;
    }
    if (initializations.load() == 0) {
        return MAPI_E_NOT_INITIALIZED;
    }
    const std::filesystem::path& root = handset::device::Root();
    if (root.empty()) {
        return MAPI_E_LOGON_FAILED;
    }
    HRESULT hr;
    std::string error;
    // Later logons on the same path share the pooled connection. The caller gets only the result
    // code; the error text stays here.
    std::shared_ptr<Database> db = Database::Open(root / "store.db", &hr, &error);
    if (db == nullptr) {
        return hr;
    }
    *session = NewSession(std::move(db));
    return S_OK;
}
