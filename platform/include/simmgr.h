// The handset's SIM Manager: the SIM card's phone book (status, entries) and the
// notifications of its changes.
//
// Every call answers an HRESULT: negative is a failure. Locations are 1-based; the
// card has a fixed number of them (SimGetPhonebookStatus gives it), each empty or
// holding one entry.
#pragma once

#include <windows.h>

VT_DECLARE_HANDLE(HSIM);
typedef HSIM* LPHSIM;

// ---- Results ------------------------------------------------------------------------
// The location holds no entry (not a failure of the card).
#define SIM_E_NOTFOUND ((HRESULT)0x88000345)
// The location lies outside 1 .. total, or the storage is not one the card has.
#define SIM_E_INVALIDINDEX ((HRESULT)0x88000346)
// The card cannot be read (no SIM in the device, or its data is unusable).
#define SIM_E_SIMFAILURE ((HRESULT)0x88000347)
// Bad arguments (a null pointer, an unknown flag, a handle that is not open) answer
// E_INVALIDARG; a failure to allocate answers E_OUTOFMEMORY.

// ---- Flags and storages -------------------------------------------------------------
// SimInitialize: deliver the card's change notifications to the callback.
#define SIM_INIT_NONE 0x00000000u
#define SIM_INIT_SIMCARD_NOTIFICATIONS 0x00000001u

// The card's general phone-book storage, the only one it has.
#define SIM_PBSTORAGE_SIM 0x00000010u

// The location of a store the card placed itself, in its first free location.
#define SIM_PBINDEX_FIRSTAVAILABLE 0xFFFFFFFFu

// ---- Notifications ------------------------------------------------------------------
// A phone-book entry was stored (data: SIMPBECHANGE).
#define SIM_NOTIFY_PBE_STORED 0x00000104u
// A phone-book entry was deleted (data: SIMPBECHANGE).
#define SIM_NOTIFY_PBE_DELETED 0x00000105u

// The data of both notifications: the location (SIM_PBINDEX_FIRSTAVAILABLE, -1 as a
// signed value, when the card placed the entry itself) followed by the storage.
typedef struct _SIMPBECHANGE {
    DWORD dwEntry;
    DWORD dwStorage;
} SIMPBECHANGE, *LPSIMPBECHANGE;

// Runs on a thread of the SIM Manager's, never on the thread that made the change,
// once for every change and in the order the changes were made. `param` is the
// value given to SimInitialize: pointer-wide, so that it can carry an address.
typedef void (*SIMCALLBACK)(DWORD dwNotifyCode, const void* lpData, DWORD dwDataSize,
                            DWORD_PTR dwParam);

// ---- Phone-book entries -------------------------------------------------------------
// The card keeps up to 255 characters of number and of name; with the terminator they
// fill these arrays at most.
#define MAX_LENGTH_ADDRESS 256
#define MAX_LENGTH_PHONEBOOKENTRYTEXT 256

// Which fields of a SIMPHONEBOOKENTRY hold values.
#define SIM_PARAM_PBE_ADDRESS 0x00000001u
#define SIM_PARAM_PBE_TEXT 0x00000002u
#define SIM_PARAM_PBE_ALL (SIM_PARAM_PBE_ADDRESS | SIM_PARAM_PBE_TEXT)

typedef struct _SIMPHONEBOOKENTRY {
    DWORD cbSize;                                 // sizeof(SIMPHONEBOOKENTRY); 0 is taken as it
    DWORD dwParams;                               // SIM_PARAM_PBE_*: set by the read
    WCHAR lpszAddress[MAX_LENGTH_ADDRESS];        // the number, terminated
    WCHAR lpszText[MAX_LENGTH_PHONEBOOKENTRYTEXT]; // the name, terminated
} SIMPHONEBOOKENTRY, *LPSIMPHONEBOOKENTRY;

// ---- Calls --------------------------------------------------------------------------
// Opens a handle on the device's SIM card. With SIM_INIT_SIMCARD_NOTIFICATIONS and a
// callback, every later change of the card's phone book (made by any process on this
// device) reaches `lpfnCallBack` with `dwParam`.
HRESULT SimInitialize(DWORD dwFlags, SIMCALLBACK lpfnCallBack, DWORD_PTR dwParam, LPHSIM lphSim);

// Closes the handle. Its notifications have ended when this returns: no callback of the
// handle runs afterwards. A callback running at that moment on the SIM Manager's thread
// is waited for (so hold nothing the callback may wait for), unless it is the caller.
HRESULT SimDeinitialize(HSIM hSim);

// The number of used locations and the total number of locations of a storage.
HRESULT SimGetPhonebookStatus(HSIM hSim, DWORD dwLocation, LPDWORD lpdwUsed, LPDWORD lpdwTotal);

// Reads the entry at `dwIndex` (1-based) of a storage; SIM_E_NOTFOUND when it is empty.
HRESULT SimReadPhonebookEntry(HSIM hSim, DWORD dwLocation, DWORD dwIndex,
                              LPSIMPHONEBOOKENTRY lpPhonebookEntry);
