// Threads on std::thread. The thread object is shared by its handles and by the
// running thread, so a thread whose handles are all closed still runs to its end.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "handset/activity.h"
#include "handset/faults.h"
#include "kernel_object.h"

namespace handset::kernel {
namespace {

DWORD NewThreadId() {
    // Ids run 0x1000, 0x1004 and so on; the atomic step gives threads created at the same moment
    // different ones.
    static std::atomic<DWORD> next{0x1000};
    return next.fetch_add(4);
}

// Zero means no id yet. CreateThread's threads get theirs before their routine runs, others in
// GetCurrentThreadId.
thread_local DWORD currentThreadId = 0;

class ThreadObject final : public KernelObject {
  public:
    explicit ThreadObject(DWORD id) : id_(id) {}

    DWORD Id() const { return id_; }

    // The code and the flag change under one lock, so whoever sees the thread finished also sees
    // its exit code. The flag is never reset, so every waiter is woken and later waits return at
    // once.
    void Finish(DWORD exitCode) {
        {
            std::lock_guard guard(lock_);
            exitCode_ = exitCode;
            finished_ = true;
        }
        finishedSignal_.notify_all();
    }

    DWORD ExitCode() {
        std::lock_guard guard(lock_);
        // A routine that itself returns STILL_ACTIVE looks unfinished here; only Wait tells the
        // two apart.
        return finished_ ? exitCode_ : STILL_ACTIVE;
    }

    DWORD Wait(DWORD milliseconds) override {
        std::unique_lock guard(lock_);
        // Testing the flag covers both a thread that ended before the wait began and spurious
        // wakeups. With 0 milliseconds the wait is a plain poll.
        auto finished = [this] { return finished_; };
        if (milliseconds == INFINITE) {
            finishedSignal_.wait(guard, finished);
            return WAIT_OBJECT_0;
        }
        return finishedSignal_.wait_for(guard, std::chrono::milliseconds(milliseconds), finished)
                   ? WAIT_OBJECT_0
                   : WAIT_TIMEOUT;
    }

  private:
    const DWORD id_;
    std::mutex lock_;
    std::condition_variable finishedSignal_;
    bool finished_ = false;
    DWORD exitCode_ = STILL_ACTIVE;
};

} // namespace
} // namespace handset::kernel

using handset::kernel::ThreadObject;

// The security attributes and stack size are ignored.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start,
                           LPVOID parameter, DWORD flags, LPDWORD threadId) {
    // Suspended creation is not supported: every thread starts at once.
    if (start == nullptr || (flags & ~static_cast<DWORD>(STACK_SIZE_PARAM_IS_A_RESERVATION)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (auto fault = handset::faults::Check("CreateThread")) {
        handset::kernel::SetFaultError(*fault, ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>(handset::kernel::NewThreadId());
    // Busy from here, so that an idle wait right after this call already counts it.
    handset::activity::ProgramThreadStarted(thread->Id());
    try {
        // The lambda's copy of the pointer keeps the object alive once the handles are closed.
        // Nobody joins the thread, so it is detached and its end is seen only through the object.
        std::thread([thread, start, parameter] {
            handset::kernel::currentThreadId = thread->Id();
            // Finish comes first, so by the time the thread stops counting as busy, its exit code
            // is set and its waiters are released.
            thread->Finish(start(parameter));
            handset::activity::ProgramThreadEnded(thread->Id());
        }).detach();
    } catch (const std::system_error&) {
        // The lambda never ran, so the start reported above is balanced here.
        handset::activity::ProgramThreadEnded(thread->Id());
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The new thread may already be running or even finished by now, so its routine cannot count
    // on this value being filled in.
    if (threadId != nullptr) {
        *threadId = thread->Id();
    }
    return handset::kernel::InsertHandle(thread);
}

BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    // The pseudo handle means the calling thread, which is necessarily still running, so no lookup
    // is needed.
    if (thread == handset::kernel::CurrentThreadPseudoHandle()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto object = handset::kernel::ReferenceAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = object->ExitCode();
    return TRUE;
}

DWORD WINAPI GetCurrentThreadId(void) {
    // Threads the platform starts itself (the SIM Manager's, the compositor's) get an
    // id on first asking.
    if (handset::kernel::currentThreadId == 0) {
        // Drawn from the same counter as CreateThread's ids, so the two kinds do not clash, and
        // kept for the rest of the thread's life.
        handset::kernel::currentThreadId = handset::kernel::NewThreadId();
    }
    return handset::kernel::currentThreadId;
}

HANDLE WINAPI GetCurrentThread(void) {
    return handset::kernel::CurrentThreadPseudoHandle();
}

void WINAPI Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}
