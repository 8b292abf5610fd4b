// Where the font files live on the host, found with fontconfig.
#pragma once

#include <string>

namespace handset::gdi {

// One face of a font file (a collection holds several, told apart by index).
struct FontFile {
    std::string path;
    int index = 0;

    bool empty() const { return path.empty(); }
    bool operator<(const FontFile& other) const {
        return path != other.path ? path < other.path : index < other.index;
    }
    bool operator==(const FontFile& other) const = default;
};

// The handset's narrow face "Nina", whatever the case of the name.
bool IsNarrowFace(const std::string& faceName);

// The file a face name is drawn with: the narrow face is DejaVu Sans Condensed, every
// other name DejaVu Sans; the bold file for `bold`. Empty when fontconfig knows no such
// face.
const FontFile& FaceFile(const std::string& faceName, bool bold);

// The installed file that fontconfig ranks first among those holding `cp`, for text
// whose own face lacks it; empty when no installed font has it.
FontFile FallbackFile(char32_t cp, bool bold);

} // namespace handset::gdi
