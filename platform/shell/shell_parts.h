// The pieces the shell hooks into the window system when it is installed.
#pragma once

namespace handset::shell {

void InstallKeyFilter();
void InstallPainters();
void InstallDumpSections();

} // namespace handset::shell
