// The read view: one message's header, a separator line and its text, read-only.
#pragma once

#include <windows.h>

#include "store/message_table.h"

// Shows `record` (may be null: caption and soft keys only) in a modal screen owned by
// `owner`, the main window. The record stays the caller's; Reply sets its `mode` to
// ComposeReply and opens the compose screen over `owner`, after which the read view
// closes too. Answers IDOK, or -1 when the screen could not be opened.
INT_PTR OpenReadView(HWND owner, MessageRecord* record);
