// What keeps the handset busy besides its windows: the program's own threads while they
// run, and platform services with work pending (the SIM Manager's deliveries). The
// headless driver's idle wait asks here too.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace handset::activity {

// Answers why a service is busy, or nothing when it is not. Called from the idle wait,
// with the window system's lock held: it must not call into the window system.
using Source = std::function<std::optional<std::string>()>;
int AddSource(Source source);
void RemoveSource(int id);

// Something a source depends on changed: idle waiters look again.
void Changed();
// Called by Changed (the window system wakes its idle waiters).
void SetChangeListener(std::function<void()> listener);

// The program's threads (those CreateThread starts) from their start to their end.
void ProgramThreadStarted(DWORD threadId);
void ProgramThreadEnded(DWORD threadId);
bool IsProgramThread(DWORD threadId);
// The calling thread waits for a message (a message loop, a message box, a dialog) or
// goes on running; ignored on threads that are not the program's.
void WaitingForMessage(bool waiting);

// Every program thread that runs and every busy source, one line each.
std::vector<std::string> BusyReasons();

} // namespace handset::activity
