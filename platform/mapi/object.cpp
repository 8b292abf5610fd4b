/*
 * Keeps one atomic count of live objects; ObjectDestroyed may be called only for an object
 * ObjectCreated counted, or the unsigned count would wrap.
 */
#include "object.h"

#include "handset/faults.h"

namespace handset::mapi {
namespace {
std::atomic<size_t> liveObjects{0};
}

size_t LiveObjectCount() {
    return liveObjects.load(std::memory_order_relaxed);
}
bool ObjectCreated() {
    if (!faults::Watching()) {
        return false;
    }
    liveObjects.fetch_add(1, std::memory_order_relaxed);
    return true;
}
void ObjectDestroyed() {
    liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace handset::mapi
