#include "fault.h"

#include "handset/faults.h"

namespace handset::mapi {

HRESULT WatchedFaultResult(std::string_view name, std::string_view qualifier, HRESULT fallback) {
    std::optional<int64_t> result = faults::Check(name, qualifier);
    if (!result) {
        return S_OK;
    }
    // Results are given as 32-bit values ("0x8004010F"); keep their bit pattern.
    auto hr = static_cast<HRESULT>(static_cast<uint32_t>(*result));
    return FAILED(hr) ? hr : fallback;
}

} // namespace handset::mapi
