// Stored screenshots ("golden" images) to compare a drawn surface with.
#pragma once

#include <filesystem>
#include <string>

#include "handset/surface.h"

namespace vt_test {

// Compares a surface with the PNG `dir`/`name`; with VT_UPDATE_GOLDEN=1 in the
// environment it writes the PNG instead. Empty when equal, otherwise what differs.
std::string CompareWithGoldenIn(const handset::gdi::Surface& surface,
                                const std::filesystem::path& dir, const std::string& name);

} // namespace vt_test
