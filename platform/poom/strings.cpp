// BSTRs: the length in a 32-bit word in front of the text, the text NUL-terminated.
#include "strings.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "fault.h"
#include "handset/contacts_store.h"

namespace handset::poom {
namespace {

std::atomic<size_t> liveStrings{0};

// A BSTR points at its text, one 32-bit word past the start of the malloc block. Stepping back one
// word gives the length and also the address that std::free needs.
uint32_t* Header(BSTR text) {
    return reinterpret_cast<uint32_t*>(text) - 1;
}

} // namespace

BSTR AllocString(std::u16string_view text) {
    // At the limit of 2147483643 characters the text takes 4294967286 bytes and the whole block
    // 4294967292, so neither the length word nor a 32-bit size_t overflows.
    if (FaultResult("SysAllocString") != S_OK || text.size() > UINT32_MAX / 2 - 4) {
        return nullptr;
    }
    void* block = std::malloc(sizeof(uint32_t) + (text.size() + 1) * sizeof(OLECHAR));
    if (block == nullptr) {
        return nullptr;
    }
    auto* header = static_cast<uint32_t*>(block);
    *header = static_cast<uint32_t>(text.size() * sizeof(OLECHAR));
    auto* chars = reinterpret_cast<OLECHAR*>(header + 1);
    std::memcpy(chars, text.data(), text.size() * sizeof(OLECHAR));
    chars[text.size()] = 0;
    liveStrings.fetch_add(1, std::memory_order_relaxed);
    return chars;
}

size_t LiveStrings() {
    // Relaxed order is enough, since the counter guards no other memory.
    return liveStrings.load(std::memory_order_relaxed);
}

} // namespace handset::poom

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) {
        return nullptr;
    }
    return handset::poom::AllocString(std::u16string_view(text));
}

void SysFreeString(BSTR text) {
    if (text == nullptr) {
        return;
    }
    std::free(handset::poom::Header(text));
    handset::poom::liveStrings.fetch_sub(1, std::memory_order_relaxed);
}

UINT SysStringLen(BSTR text) {
    // The header counts bytes: a text of 3 characters stores 6 and answers 3, without a scan for
    // the NUL.
    return text == nullptr ? 0 : *handset::poom::Header(text) / sizeof(OLECHAR);
}
