/*
 * Runs critical sections against real threads: re-entry by the owner, waiting by others, and
 * mutual exclusion around a shared counter. Each test keeps its state in a Shared on its own stack
 * and passes the address to the thread routines, so every thread has to be waited for before the
 * section is deleted and the test returns.
 */
#include <windows.h>

#include <atomic>

#include <gtest/gtest.h>

namespace {

struct Shared {
    CRITICAL_SECTION section;
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    // Starts as TRUE so that a FALSE result shows that the thread made its attempt.
    std::atomic<BOOL> tried{TRUE};
    // Not atomic: the lock alone keeps increments from being lost.
    long counter = 0;
};

DWORD WINAPI HoldUntilReleased(LPVOID parameter) {
    auto* shared = static_cast<Shared*>(parameter);
    EnterCriticalSection(&shared->section);
    // Set once the lock is held, so a thread that sees entered before it sets release knows that
    // its own attempt must fail.
    shared->entered = true;
    while (!shared->release) {
        Sleep(1);
    }
    LeaveCriticalSection(&shared->section);
    return 0;
}

DWORD WINAPI TryOnce(LPVOID parameter) {
    auto* shared = static_cast<Shared*>(parameter);
    shared->tried = TryEnterCriticalSection(&shared->section);
    if (shared->tried) {
        LeaveCriticalSection(&shared->section);
    }
    return 0;
}

DWORD WINAPI CountUnderTheLock(LPVOID parameter) {
    auto* shared = static_cast<Shared*>(parameter);
    for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&shared->section);
        ++shared->counter;
        LeaveCriticalSection(&shared->section);
    }
    return 0;
}

TEST(KernelCriticalSection, ItsOwnerEntersAgainAndOthersWaitUntilTheLastLeave) {
    Shared shared;
    InitializeCriticalSection(&shared.section);
    EnterCriticalSection(&shared.section);
    EnterCriticalSection(&shared.section);
    // The try succeeds for the owner and counts as a third entry, so the two leaves after it still
    // leave the section held once.
    EXPECT_TRUE(TryEnterCriticalSection(&shared.section));
    LeaveCriticalSection(&shared.section);
    LeaveCriticalSection(&shared.section);

    // Still held once: another thread cannot enter.
    HANDLE other = CreateThread(nullptr, 0, TryOnce, &shared, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(other, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_FALSE(shared.tried);
    CloseHandle(other);

    LeaveCriticalSection(&shared.section);
    other = CreateThread(nullptr, 0, TryOnce, &shared, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(other, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(shared.tried);
    CloseHandle(other);
    DeleteCriticalSection(&shared.section);
}

TEST(KernelCriticalSection, EnterWaitsForTheOwnerToLeave) {
    Shared shared;
    InitializeCriticalSection(&shared.section);
    HANDLE holder = CreateThread(nullptr, 0, HoldUntilReleased, &shared, 0, nullptr);
    while (!shared.entered) {
        Sleep(1);
    }
    EXPECT_FALSE(TryEnterCriticalSection(&shared.section));
    // The holder must be told to go before the Enter below, or each thread would wait for the
    // other.
    shared.release = true;
    EnterCriticalSection(&shared.section);
    LeaveCriticalSection(&shared.section);
    EXPECT_EQ(WaitForSingleObject(holder, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(holder);
    DeleteCriticalSection(&shared.section);
}

TEST(KernelCriticalSection, KeepsChangesOfSeveralThreadsWhole) {
    Shared shared;
    InitializeCriticalSection(&shared.section);
    HANDLE threads[4];
    for (HANDLE& thread : threads) {
        thread = CreateThread(nullptr, 0, CountUnderTheLock, &shared, 0, nullptr);
    }
    for (HANDLE thread : threads) {
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
        CloseHandle(thread);
    }
    // Four threads times 10,000 rounds. The waits above have seen the threads end, so the counter
    // is read without the lock.
    EXPECT_EQ(shared.counter, 40000);
    DeleteCriticalSection(&shared.section);
}

} // namespace
