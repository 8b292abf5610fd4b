/*
 * Counts live messaging objects in one atomic, whose relaxed order keeps the total exact but
 * orders no other memory.
 */
#include "object.h"

namespace handset::mapi {
namespace {
std::atomic<size_t> liveObjects{0};
}

size_t LiveObjectCount() {
    return liveObjects.load(std::memory_order_relaxed);
}
void ObjectCreated() {
    liveObjects.fetch_add(1, std::memory_order_relaxed);
}
void ObjectDestroyed() {
    liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace handset::mapi
