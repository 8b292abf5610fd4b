// The controls' fields in the UI dump (see handset::user::AddDumpExtension).
#pragma once

#include <windows.h>

#include <nlohmann/json_fwd.hpp>

namespace handset::controls {

void DumpListView(HWND window, nlohmann::json& object);
void DumpListBox(HWND window, nlohmann::json& object);
void DumpEdit(HWND window, nlohmann::json& object);

} // namespace handset::controls
