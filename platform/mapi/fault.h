// Fault injection for the messaging calls: every public call checks its name on entry.
#pragma once

#include <windows.h>

#include <string_view>

namespace handset::mapi {

// S_OK when no rule fires; otherwise the rule's result when it is a failure, else
// `fallback`, the call's usual failure.
HRESULT FaultResult(std::string_view name, std::string_view qualifier = {},
                    HRESULT fallback = static_cast<HRESULT>(0x80004005));

} // namespace handset::mapi
