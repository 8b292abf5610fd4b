// The base of every contacts object: counted references, QueryInterface over the
// object's own interface, and the live count that tests use to see that every object
// handed out was released.
#pragma once

#include <pimstore.h>

#include <string>

#include "fault.h"
#include "handset/ref_counted.h"

namespace handset::poom {

void ObjectCreated();
void ObjectDestroyed();

// `Interface` is the one interface the object answers besides IUnknown, whose IID is
// `iid`; `name` is the interface's name for fault injection.
template <typename Interface, const IID& iid, const char* name>
class Object : public RefCounted<Interface, ObjectCreated, ObjectDestroyed> {
  public:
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
        this->AddRef();
        return S_OK;
    }
};

} // namespace handset::poom
