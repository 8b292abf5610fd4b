// Between the control socket's server and the window operations it serves.
#pragma once

namespace handset::control {

// Installs the built-in find_window and raise_window handlers (remote_windows.cpp).
void AddWindowHandlers();
// Tells the raise listener that a window was raised (control_socket.cpp).
void NotifyRaised();

} // namespace handset::control
