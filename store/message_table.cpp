/*
 * Defines the shared record pointer, null until a screen sets it.
 */
#include "store/message_table.h"

MessageRecord* CurrentRecord = NULL;
