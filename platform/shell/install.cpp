// Hooking the shell into the window system, once per process.
#include <mutex>

#include "handset/controls.h"
#include "handset/menu_walk.h"
#include "shell_parts.h"
#include "softkey_bar.h"

namespace handset::shell {

namespace {

// Installed while the program's statics are set up, before WinMain.
const bool kInstalledAtStart = (Install(), true);

} // namespace

void Install() {
    static std::once_flag once;
    std::call_once(once, [] {
        controls::RegisterClasses();
        RegisterBarClass();
        InstallKeyFilter();
        InstallPainters();
        InstallDumpSections();
    });
}

} // namespace handset::shell
