/*
 * Checks a drawn surface against a stored PNG and reports the first difference, row by row from
 * the top, as text a test can print. In update mode nothing is compared, so the result is empty
 * whenever the write succeeds.
 */
#include "golden.h"

#include <cstdlib>

namespace vt_test {

std::string CompareWithGoldenIn(const handset::gdi::Surface& surface,
                                const std::filesystem::path& dir, const std::string& name) {
    const auto path = dir / name;
    const char* update = std::getenv("VT_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        return handset::gdi::WritePng(surface, path.string()) ? ""
                                                              : "cannot write " + path.string();
    }
    handset::gdi::Surface golden;
    if (!handset::gdi::ReadPng(path.string(), &golden)) {
        return "cannot read " + path.string();
    }
    // Must come before the pixel loop, which uses the surface's bounds to index both images.
    if (golden.width != surface.width || golden.height != surface.height) {
        return "size differs from " + name;
    }
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            if (golden.At(x, y) != surface.At(x, y)) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs from " +
                       name;
            }
        }
    }
    return "";
}

} // namespace vt_test
