// The common controls' window classes: "SysListView32", "listbox", "Edit", "Static" and
// "msctls_updown32".
#pragma once

namespace handset::controls {

// Registers the classes and their fields in the UI dump. The controls library does this
// by itself when the program starts; calling it again does nothing. Front-ends call it
// explicitly so that the linker keeps the controls.
void RegisterClasses();

} // namespace handset::controls
