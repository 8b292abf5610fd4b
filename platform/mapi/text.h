// UTF-8 (the host's texts) to and from UTF-16 (the handset's).
#pragma once

#include <string>
#include <string_view>

namespace handset::mapi {

// Invalid sequences become U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);

} // namespace handset::mapi
