// What the loader, the SIM notification handler and shutdown share besides the table.
#pragma once

#include <simmgr.h>
#include <windows.h>

#include "phonebook/phone_book.h"

// Takes the lock unless shutdown has begun: true with the lock held, false without it.
// Whoever holds the table's address from earlier (the loader, a notification) touches it
// only between this and UnlockPhoneBook.
bool LockOpenPhoneBook();

// Whether shutdown has begun: the loader then ends without its later steps and boxes.
bool PhoneBookClosing();

// The SIM handle whose notifications keep the table current. The reader hands it over
// here; false when shutdown has begun, and the reader closes it itself.
bool KeepSimNotifications(HSIM sim);
// Takes the handle back (null when shutdown has taken it already), for the reader to
// close it after a failed read.
HSIM TakeSimNotifications();

// How far the SIM reader has come, under the lock: the highest location it has read, or
// every location once it is done. A change at a location beyond it is left to the reader,
// which reads the card as it is by then.
extern DWORD SimLocationsRead;
