// Reading a soft-key bar resource (the format is described in aygshell.h).
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

namespace handset::shell {

struct BarButton {
    UINT command = 0;
    bool enabled = true;
    bool dropDown = false;
    UINT text = 0;  // string table entry
    int popup = -1; // position of the drop-down's popup in the bar's menu
};

struct BarDefinition {
    UINT menu = 0;
    std::vector<BarButton> buttons;
};

// Absent when the resource is missing or malformed.
std::optional<BarDefinition> ReadBarResource(HINSTANCE instance, UINT id);

} // namespace handset::shell
