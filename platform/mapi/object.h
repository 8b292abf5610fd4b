// The base of every messaging object: reference counting and the live count that
// tests use to see that every interface handed out was released.
#pragma once

#include <cemapi.h>

#include <cstddef>
#include <span>

#include "handset/faults.h"
#include "handset/ref_counted.h"

namespace handset::mapi {

// Counted only while fault injection watches, as tests make it: the program pays nothing
// for the count.
size_t LiveObjectCount();
// Whether a new object is counted: only while fault injection watches.
bool ObjectCreated();
void ObjectDestroyed();

inline void NotCounted() {}

template <typename Interface> class Object : public RefCounted<Interface, NotCounted, NotCounted> {
  public:
    Object() : counted_(faults::Watching() && ObjectCreated()) {}
    ~Object() override {
        if (counted_) {
            ObjectDestroyed();
        }
    }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (!Supports(iid)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        this->AddRef();
        return S_OK;
    }

    // Whether QueryInterface answers `iid` (IUnknown always).
    bool Supports(REFIID iid) const {
        if (IsEqualIID(iid, IID_IUnknown)) {
            return true;
        }
        for (const IID* supported : Interfaces()) {
            if (IsEqualIID(iid, *supported)) {
                return true;
            }
        }
        return false;
    }

  protected:
    // The interfaces besides IUnknown that the object answers.
    virtual std::span<const IID* const> Interfaces() const = 0;

  private:
    const bool counted_;
};

// Whether `object` answers `iid` (a null iid asks for nothing in particular).
inline bool Answers(IUnknown* object, LPCIID iid) {
    if (iid == nullptr) {
        return true;
    }
    void* answered = nullptr;
    if (FAILED(object->QueryInterface(*iid, &answered))) {
        return false;
    }
    static_cast<IUnknown*>(answered)->Release();
    return true;
}

} // namespace handset::mapi
