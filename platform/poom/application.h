// The contacts application object, as CoCreateInstance makes it.
#pragma once

#include <pimstore.h>

namespace handset::poom {

// A new application object (not logged on) asked for `iid`.
HRESULT CreateApplication(REFIID iid, void** object);

} // namespace handset::poom
