// Fault injection for the messaging calls: every public call checks its name on entry.
#pragma once

#include <windows.h>

#include <string_view>

#include "handset/faults.h"

namespace handset::mapi {

// S_OK when no rule fires; otherwise the rule's result when it is a failure, else
// `fallback`, the call's usual failure.
inline HRESULT FaultResult(std::string_view name, std::string_view qualifier = {},
                           HRESULT fallback = static_cast<HRESULT>(0x80004005)) {
    return faults::CheckHResult(name, qualifier, fallback);
}

} // namespace handset::mapi
