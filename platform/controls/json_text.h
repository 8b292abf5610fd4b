// Texts in the UI dump are UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "../crt/utf8.h"

namespace handset::controls {

inline std::string JsonText(std::u16string_view text) {
    std::string out;
    char bytes[4];
    for (size_t i = 0; i < text.size();) {
        out.append(bytes, static_cast<size_t>(crt::EncodeUtf8(
                              crt::NextFromUtf16(text.data(), text.size(), &i), bytes)));
    }
    return out;
}

} // namespace handset::controls
