// Loading the window module (window_front_end.h) when a window is to be opened.
#pragma once

#include <filesystem>
#include <string>

#include "window_front_end.h"

namespace vantorel {

// Where the module is: beside the executable in the build tree, otherwise where
// `cmake --install` puts it relative to the executable (lib/vantorel/).
std::filesystem::path WindowModulePath();

// The front end of the module at `module`, which stays loaded. Null with `error` (the
// loader's own words) when it cannot be loaded: the module is missing, or SDL or a
// library it needs is not installed.
WindowFrontEnd* LoadWindowFrontEnd(const std::filesystem::path& module, std::string* error);

} // namespace vantorel
