// Kernel services of the handset: last error, local heap, threads, critical sections,
// named mutexes, time and the module file name.
#pragma once

#include "types.h"

#define MAX_PATH 260

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#endif
#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206L
#endif
#ifndef ERROR_NOT_OWNER
#define ERROR_NOT_OWNER 288L
#endif

// Last error (one per thread).
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);

// Local heap. Only fixed blocks exist; LMEM_ZEROINIT fills the block with zeros.
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
// Null on success; the block itself when it was not a live block of LocalAlloc.
HLOCAL WINAPI LocalFree(HLOCAL block);

// Handles and waiting.
#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF
BOOL WINAPI CloseHandle(HANDLE object);
// Thread handles are signalled when the thread ends, mutex handles while nobody owns them.
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);

// Threads. A thread starts at once and runs to its end whether or not its handle is
// still open.
typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID parameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;
#define STILL_ACTIVE 0x00000103L
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize,
                           LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                           LPDWORD threadId);
BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD WINAPI GetCurrentThreadId(void);
// A pseudo-handle that stands for the calling thread: GetExitCodeThread gives
// STILL_ACTIVE for it, CloseHandle accepts it, waiting on it is refused.
HANDLE WINAPI GetCurrentThread(void);
void WINAPI Sleep(DWORD milliseconds);

// Mutexes. A named mutex is one object for the whole device: creating a name that
// exists anywhere on the device gives a handle to it with ERROR_ALREADY_EXISTS. The
// name lives until its last handle is closed or the last process holding one ends.
// Ownership (initial owner, waiting, ReleaseMutex) is tracked within one process.
HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name);
BOOL WINAPI ReleaseMutex(HANDLE mutex);

// Critical sections: a lock among the threads of one process. Its owner may enter it
// again; each Enter is matched by a Leave. Leaving one that the caller does not own, or
// using one before InitializeCriticalSection or after DeleteCriticalSection, is an error
// the kernel does not catch.
typedef struct _CRITICAL_SECTION {
    void* lock;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);

// Time: the device clock, in UTC; the handset keeps no time zone.
DWORD WINAPI GetTickCount(void);
void WINAPI GetSystemTime(LPSYSTEMTIME systemTime);
BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);

// Modules. The program is the only module: "\Program Files\Vantorel\Vantorel.exe".
HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
// Copies the module's path, cut to size - 1 characters and terminated; answers the
// characters copied, without the terminator. A cut path sets ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
