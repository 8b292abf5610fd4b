// The handset's colour scheme: black on white, selections in blue.
#include <array>

#include "gdi_state.h"

namespace handset::gdi {
namespace {

constexpr std::array<COLORREF, 29> kScheme = {
    RGB(192, 192, 192), // scroll bar
    RGB(0, 78, 152),    // background
    RGB(0, 60, 140),    // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(255, 255, 255), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(128, 128, 128), // application workspace
    RGB(49, 106, 197),  // highlight
    RGB(255, 255, 255), // highlight text
    RGB(212, 208, 200), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // gray text
    RGB(0, 0, 0),       // button text
    RGB(212, 208, 200), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(64, 64, 64),    // 3D dark shadow
    RGB(224, 224, 224), // 3D light
    RGB(0, 0, 0),       // info text
    RGB(255, 255, 225), // info background
    RGB(255, 255, 255), // static
    RGB(0, 0, 0),       // static text
    RGB(90, 140, 220),  // gradient of the active caption
    RGB(192, 192, 192), // gradient of the inactive caption
};

} // namespace

bool LookUpSysColor(int index, COLORREF* color) {
    int plain = index & ~SYS_COLOR_INDEX_FLAG;
    if (plain < 0 || plain >= static_cast<int>(kScheme.size()))
        return false;
    *color = kScheme[static_cast<size_t>(plain)];
    return true;
}

} // namespace handset::gdi

using namespace handset::gdi;

DWORD WINAPI GetSysColor(int index) {
    COLORREF color = 0;
    LookUpSysColor(index, &color);
    return color;
}

HBRUSH WINAPI GetSysColorBrush(int index) {
    std::lock_guard lock(GdiMutex());
    return SysColorBrush(index);
}
