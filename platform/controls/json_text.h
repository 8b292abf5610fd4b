// Texts in the UI dump are UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "handset/utf8.h"

namespace handset::controls {

inline std::string JsonText(std::u16string_view text) {
    return utf8::Utf8FromUtf16(text);
}

} // namespace handset::controls
