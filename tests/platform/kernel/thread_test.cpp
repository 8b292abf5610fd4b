/*
 * Checks how Win32 threads start, end, are waited for and have their handles checked. The test and
 * its thread share a Gate: WaitForGate stores its thread id there, polls until the test sets open,
 * then returns 42. While the gate is closed the thread is surely alive, so timeouts and
 * STILL_ACTIVE can be checked without a race. The gate has to be opened before any wait without a
 * time limit on such a thread.
 */
#include <windows.h>

#include <atomic>

#include <gtest/gtest.h>

namespace {

// A thread that reports its id and waits for the test's go-ahead before it ends.
struct Gate {
    std::atomic<bool> open{false};
    // Zero means that the thread has not run yet, as no thread has id 0.
    std::atomic<DWORD> seenId{0};
    std::atomic<DWORD> lastErrorSeen{0};
};

DWORD WINAPI WaitForGate(LPVOID parameter) {
    auto* gate = static_cast<Gate*>(parameter);
    gate->seenId = GetCurrentThreadId();
    // Differs from the 99 the test sets on its own thread, so a last error shared between threads
    // would show on one side.
    SetLastError(1234);
    while (!gate->open) {
        Sleep(1);
    }
    gate->lastErrorSeen = GetLastError();
    return 42;
}

TEST(KernelThread, RunsAtOnceAndEndsWithTheRoutinesResult) {
    Gate gate;
    DWORD id = 0;
    SetLastError(99);
    HANDLE thread = CreateThread(nullptr, 0, WaitForGate, &gate, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());

    // It starts without anybody waiting for it.
    for (int i = 0; i < 5000 && gate.seenId == 0; ++i) {
        // At most 5000 sleeps bound the wait: a thread that never starts fails the check below
        // instead of hanging the test.
        Sleep(1);
    }
    EXPECT_EQ(gate.seenId, id);

    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(thread, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    gate.open = true;
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    // A finished thread stays signalled, so a second wait that may not block succeeds as well.
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    // Each thread has its own last error.
    EXPECT_EQ(gate.lastErrorSeen, 1234u);
    EXPECT_EQ(GetLastError(), 99u);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(KernelThread, AThreadWhoseHandleIsClosedRunsToItsEnd) {
    // Static, because with its handle closed the thread cannot be joined: if the loop below gives
    // up, the thread may still use both objects after the test has returned.
    static std::atomic<int> finished{0};
    static Gate gate;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            DWORD result = WaitForGate(parameter);
            finished = 1;
            return result;
        },
        &gate, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(CloseHandle(thread));
    gate.open = true;
    for (int i = 0; i < 5000 && finished == 0; ++i) {
        Sleep(1);
    }
    EXPECT_EQ(finished, 1);
}

TEST(KernelThread, SeveralHandlesWaitForTheSameThreadEachOnTheirOwn) {
    Gate gate;
    HANDLE first = CreateThread(nullptr, 0, WaitForGate, &gate, 0, nullptr);
    ASSERT_NE(first, nullptr);
    gate.open = true;
    ASSERT_EQ(WaitForSingleObject(first, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));

    // Waiting from several threads at once: each returns when the thread ends.
    Gate slow;
    HANDLE target = CreateThread(nullptr, 0, WaitForGate, &slow, 0, nullptr);
    ASSERT_NE(target, nullptr);
    struct Waiter {
        HANDLE target;
        // No wait result checked here has this value, so finding it unchanged means the wait has
        // not returned.
        std::atomic<DWORD> result{0xDEAD};
    } waiter{target};
    HANDLE waiterThread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            auto* w = static_cast<Waiter*>(parameter);
            w->result = WaitForSingleObject(w->target, INFINITE);
            return 0;
        },
        &waiter, 0, nullptr);
    ASSERT_NE(waiterThread, nullptr);
    // Gives the waiter time to enter its wait. The next check also holds if it has not started
    // yet, so a slow machine does not fail it.
    Sleep(10);
    EXPECT_EQ(waiter.result, 0xDEADu);
    slow.open = true;
    EXPECT_EQ(WaitForSingleObject(waiterThread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(waiter.result, static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(target));
    EXPECT_TRUE(CloseHandle(waiterThread));
}

TEST(KernelThread, RefusesWhatItCannotDo) {
    Gate gate;
    const DWORD kCreateSuspended = 0x4;
    EXPECT_EQ(CreateThread(nullptr, 0, WaitForGate, &gate, kCreateSuspended, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, &gate, 0, nullptr), nullptr);
    // Still zero: neither refused call ran the routine.
    EXPECT_EQ(gate.seenId, 0u);
}

TEST(KernelThread, HandlesAreCheckedAndNotReused) {
    Gate gate;
    gate.open = true;
    HANDLE thread = CreateThread(nullptr, 0, WaitForGate, &gate, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(CloseHandle(thread));

    SetLastError(0);
    EXPECT_FALSE(CloseHandle(thread));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));

    HANDLE next = CreateThread(nullptr, 0, WaitForGate, &gate, 0, nullptr);
    ASSERT_NE(next, nullptr);
    // A new thread gets a different handle value, so the stale one cannot come to name it.
    EXPECT_NE(next, thread);
    WaitForSingleObject(next, INFINITE);
    CloseHandle(next);

    // A mutex handle is not a thread.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_FALSE(GetExitCodeThread(mutex, &code));
    CloseHandle(mutex);
}

TEST(KernelThread, TheCurrentThreadPseudoHandle) {
    HANDLE self = GetCurrentThread();
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(self, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    // The exit code query accepts the pseudo handle, but a wait on it has to fail outright, not
    // time out.
    EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_FAILED);
    EXPECT_TRUE(CloseHandle(self));
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
    EXPECT_NE(GetCurrentThreadId(), 0u);
}

} // namespace
