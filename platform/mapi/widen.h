// The store's texts are nearly always ASCII: widened here they skip SQLite's conversion
// to UTF-16 and the buffer it allocates.
#pragma once

#include <cstddef>

namespace handset::mapi {

// Widens `size` bytes into as many UTF-16 units at `to`. False, with `to` partly
// written, when a byte is not ASCII: the text then takes SQLite's own conversion.
bool WidenAscii(const unsigned char* from, size_t size, char16_t* to);

} // namespace handset::mapi
