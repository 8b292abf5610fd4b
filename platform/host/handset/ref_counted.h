// The reference counting of the platform's COM-style objects. `created` and `destroyed`
// keep the count of a service's live objects, which tests read to see that every
// object handed out was released.
#pragma once

#include <unknwn.h>

#include <atomic>

namespace handset {

template <typename Interface, void (*created)(), void (*destroyed)()>
class RefCounted : public Interface {
  public:
    RefCounted() { created(); }
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() { destroyed(); }

    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

    ULONG Release() override {
        // The last reference: no other thread holds one to change the count, so the object
        // goes without a locked instruction (most are released once, as a folder read
        // releases every message it opens).
        if (refs_.load(std::memory_order_acquire) == 1) {
            delete this;
            return 0;
        }
        ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  private:
    std::atomic<ULONG> refs_{1};
};

} // namespace handset
