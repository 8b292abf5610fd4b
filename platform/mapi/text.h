// UTF-8 (the host's texts) to and from UTF-16 (the handset's).
#pragma once

#include "handset/utf8.h"

namespace handset::mapi {

// Invalid sequences become U+FFFD.
using utf8::Utf16FromUtf8;
using utf8::Utf8FromUtf16;

} // namespace handset::mapi
