// The UI dump: the screen's state as one JSON object.
#pragma once

#include <string>

namespace handset::screen {

std::string Dump();

} // namespace handset::screen
