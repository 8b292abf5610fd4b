// BSTRs made from the platform's own texts.
#pragma once

#include <pimstore.h>

#include <string_view>

namespace handset::poom {

// A BSTR holding `text`; null when memory runs out (or a fault says so).
BSTR AllocString(std::u16string_view text);

} // namespace handset::poom
