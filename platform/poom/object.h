// The base of every contacts object: counted references, QueryInterface over the
// object's own interface, and the live count that tests use to see that every object
// handed out was released.
#pragma once

#include <pimstore.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "fault.h"

namespace handset::poom {

void ObjectCreated();
void ObjectDestroyed();

// `Interface` is the one interface the object answers besides IUnknown, whose IID is
// `iid`; `name` is the interface's name for fault injection.
template <typename Interface, const IID& iid, const char* name> class Object : public Interface {
  public:
    Object() { ObjectCreated(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { ObjectDestroyed(); }

    HRESULT QueryInterface(REFIID asked, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (HRESULT fault = FaultResult(std::string(name) + "::QueryInterface"); fault != S_OK) {
            return fault;
        }
        if (!IsEqualIID(asked, IID_IUnknown) && !IsEqualIID(asked, iid)) {
            return E_NOINTERFACE;
        }
        // One object, one interface: its IUnknown is the interface itself.
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override {
        ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  private:
    std::atomic<ULONG> refs_{1};
};

} // namespace handset::poom
