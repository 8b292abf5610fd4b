// The compose screen: a To field, a text of at most 480 characters with its counter,
// and Send through a session on Drafts.
#pragma once

#include <windows.h>

#include "store/message_table.h"

// Opens the compose screen modally over `owner`. Without a record it starts a new
// message with the signature; with one, its `mode` says what to prefill: ComposeReply
// the To field from `number`, ComposeForward the text from `body`, ComposeEdit both.
// The record stays the caller's and is not changed. Answers IDOK after Send or an
// empty Cancel Compose, 0 after a confirmed Cancel Compose, -1 when it could not open.
INT_PTR OpenCompose(HWND owner, MessageRecord* record);
