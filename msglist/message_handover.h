// The screens the folder view opens and the record it hands them. The copy lives here,
// outside MessageTable, for as long as the screen that received it is open.
#pragma once

#include "store/message_table.h"

enum class MessageScreen { None, ReadView, Compose };

struct MessageHandover {
    MessageScreen screen;
    const MessageRecord* record; // null for a new message
};

// The screen last opened from the folder view and what it was handed; {None, null}
// before the first. Set before the screen opens.
MessageHandover LastMessageHandover();
