/*
 * Passes a call's name, qualifier and usual failure to the fault check.
 */
#include "fault.h"

#include "handset/faults.h"

namespace handset::mapi {

HRESULT FaultResult(std::string_view name, std::string_view qualifier, HRESULT fallback) {
    return faults::CheckHResult(name, qualifier, fallback);
}

} // namespace handset::mapi
