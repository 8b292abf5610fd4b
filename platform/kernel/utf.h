// UTF-16 (the handset's text) to UTF-8 (the host's file names).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace handset::kernel {

// Absent when the text holds an unpaired surrogate, which has no UTF-8 form.
std::optional<std::string> Utf8FromUtf16(std::u16string_view text);

} // namespace handset::kernel
