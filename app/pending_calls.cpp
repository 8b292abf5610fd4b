// Stand-ins for the calls listed in pending_calls.h: until a part exists, the command
// that reaches it does nothing.
#include "app/pending_calls.h"

void OpenListManager(HWND) {}
