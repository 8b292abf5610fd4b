// Fault injection for the contacts calls: every public call checks its name on entry.
#pragma once

#include <windows.h>

#include <string_view>

namespace handset::poom {

// S_OK when no rule fires; otherwise the rule's result, or `fallback` when the rule
// gives 0. Positive results are kept: callers must tell S_FALSE and the like from success.
HRESULT FaultResult(std::string_view name, std::string_view qualifier = {},
                    HRESULT fallback = static_cast<HRESULT>(0x80004005));

} // namespace handset::poom
