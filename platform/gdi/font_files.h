// Where the font files live on the host.
#pragma once

#include <string>

namespace handset::gdi {

// The file of the handset's one typeface (DejaVu Sans), found once with fontconfig;
// empty when fontconfig knows no such face.
const std::string& SansFontFile(bool bold);

} // namespace handset::gdi
