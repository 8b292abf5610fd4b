// Registration of the controls' window classes, once per process.
#include <commctrl.h>

#include <mutex>

#include "control_dump.h"
#include "control_procs.h"
#include "handset/controls.h"
#include "handset/window_hooks.h"

namespace handset::controls {

namespace {

void Register(LPCWSTR name, WNDPROC proc) {
    WNDCLASSW cls{};
    cls.style = CS_GLOBALCLASS;
    cls.lpfnWndProc = proc;
    cls.lpszClassName = name;
    RegisterClassW(&cls);
}

// Registered while the program's statics are set up, before WinMain.
const bool kRegisteredAtStart = (RegisterClasses(), true);

} // namespace

void RegisterClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        Register(WC_LISTVIEWW, ListViewProc);
        Register(WC_LISTBOXW, ListBoxProc);
        Register(WC_EDITW, EditProc);
        Register(WC_STATICW, StaticProc);
        Register(UPDOWN_CLASSW, UpDownProc);
        user::AddDumpExtension(WC_LISTVIEWW, DumpListView);
        user::AddDumpExtension(WC_LISTBOXW, DumpListBox);
        user::AddDumpExtension(WC_EDITW, DumpEdit);
    });
}

} // namespace handset::controls
