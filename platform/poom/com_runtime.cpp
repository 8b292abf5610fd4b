// The COM runtime: initialisation counted per thread, the one creatable class, and the
// count of live objects.
#include <pimstore.h>

#include <atomic>

#include "application.h"
#include "fault.h"
#include "handset/contacts_store.h"

namespace handset::poom {
namespace {

std::atomic<size_t> liveObjects{0};

// Successful CoInitializeEx calls not yet matched by CoUninitialize on this thread.
thread_local unsigned initialised = 0;

} // namespace

void ObjectCreated() {
    liveObjects.fetch_add(1, std::memory_order_relaxed);
}

void ObjectDestroyed() {
    liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

size_t LiveObjects() {
    return liveObjects.load(std::memory_order_relaxed);
}

} // namespace handset::poom

using handset::poom::FaultResult;

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) {
    if (HRESULT fault = FaultResult("CoInitializeEx"); fault != S_OK) {
        return fault;
    }
    // Only the free-threaded model exists here: every object may be used from any thread.
    if (reserved != nullptr || coInit != COINIT_MULTITHREADED) {
        return E_INVALIDARG;
    }
    return handset::poom::initialised++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (handset::poom::initialised > 0) {
        --handset::poom::initialised;
    }
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                         LPVOID* object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (HRESULT fault = FaultResult("CoCreateInstance", {}, REGDB_E_CLASSNOTREG); fault != S_OK) {
        return fault;
    }
    if (handset::poom::initialised == 0) {
        return CO_E_NOTINITIALIZED;
    }
    if (!IsEqualGUID(clsid, CLSID_Application) || (context & CLSCTX_INPROC_SERVER) == 0) {
        return REGDB_E_CLASSNOTREG;
    }
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    return handset::poom::CreateApplication(iid, object);
}
