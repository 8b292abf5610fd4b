#include "fault.h"

#include "handset/faults.h"

namespace handset::poom {

HRESULT FaultResult(std::string_view name, std::string_view qualifier, HRESULT fallback) {
    std::optional<int64_t> result = faults::Check(name, qualifier);
    if (!result) {
        return S_OK;
    }
    // Results are given as 32-bit values ("0x80004005"); keep their bit pattern.
    auto hr = static_cast<HRESULT>(static_cast<uint32_t>(*result));
    return hr != S_OK ? hr : fallback;
}

} // namespace handset::poom
