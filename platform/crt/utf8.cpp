/*
 * Converts whole strings between UTF-8 and UTF-16 by looping over the header's one-character
 * coders; ill-formed input turns into U+FFFD and does not stop a conversion.
 */
#include "utf8.h"

namespace handset::crt {

namespace {

struct ByteCursor {
    std::string_view text;
    size_t at = 0;
    // The unsigned cast keeps bytes from 0x80 up apart from the negative end value.
    int Next() { return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1; }
    void PutBack(int) { --at; }
};

} // namespace

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    char bytes[4];
    for (size_t i = 0; i < text.size();) {
        out.append(bytes, EncodeUtf8(NextFromUtf16(text.data(), text.size(), &i), bytes));
    }
    return out;
}

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    ByteCursor cursor{text};
    for (int lead = cursor.Next(); lead >= 0; lead = cursor.Next()) {
        AppendUtf16(DecodeUtf8(lead, cursor), out);
    }
    return out;
}

} // namespace handset::crt
