/*
 * Checks mutexes by name within one process, between processes on the same device and between
 * threads. OtherProcess starts a helper program and talks to it over two pipes: ReadLine takes its
 * reports, Send gives it commands and Kill ends it without letting it close its handles.
 * CreateMutexW tells through the last error whether a name was new, so GetLastError has to be read
 * before another call can change it. Threads get their data by pointer to a local variable, so
 * each test waits for its threads before that variable goes out of scope.
 */
#include <windows.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_device.h"

// POSIX leaves it to the program to declare this; it is passed on so that the child inherits the
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The mutex holder running as another process on the same device.
class OtherProcess {
  public:
    // toChild feeds the child's standard input and fromChild carries its standard output. If a
    // pipe cannot be made, the members stay at -1, which the destructor takes as nothing to close
    // or kill.
    OtherProcess(const fs::path& root, const std::string& name) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // The child must not keep the write end of its own input open, or it would never see the
        // end of that input.
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        // argv needs writable text, and this copy stays alive until posix_spawn has returned.
        std::string rootText = root.string();
        char* argv[] = {const_cast<char*>(VT_MUTEX_HOLDER), rootText.data(),
                        const_cast<char*>(name.c_str()), nullptr};
        if (posix_spawn(&pid_, VT_MUTEX_HOLDER, &actions, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        // With the parent's copy of the write end closed, ReadLine can see the end of output once
        // the child is gone.
        close(fromChild[1]);
        input_ = toChild[1];
        output_ = fromChild[0];
    }
    ~OtherProcess() {
        if (input_ >= 0) {
            close(input_);
        }
        if (output_ >= 0) {
            close(output_);
        }
        if (pid_ > 0) {
            Kill();
        }
    }

    // One line of its output, or "" after 10 s.
    std::string ReadLine() {
        std::string line;
        char c;
        while (true) {
            // The 10 s limit applies to each character, as poll is called anew for every one. On a
            // timeout, a failure or the end of output the characters gathered so far are returned,
            // so a partial line is possible.
            pollfd ready{output_, POLLIN, 0};
            if (poll(&ready, 1, 10'000) != 1 || read(output_, &c, 1) != 1 || c == '\n') {
                return line;
            }
            line += c;
        }
    }

    void Send(const std::string& command) {
        std::string line = command + "\n";
        // ASSERT_EQ returns from Send only, not from the calling test, and it requires a function
        // that returns void.
        ASSERT_EQ(write(input_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    // SIGKILL cannot be caught, so the child gets no chance to close its mutex. waitpid blocks
    // until the process is gone, which lets callers check the name right afterwards. Resetting
    // pid_ keeps the destructor from signalling a number that may by then belong to another
    // process.
    void Kill() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

class KernelMutex : public TempDeviceTest {};

TEST_F(KernelMutex, ASecondCreationInTheProcessJoinsTheFirst) {
    SetLastError(ERROR_ALREADY_EXISTS); // a stale value must not survive a creation
    HANDLE first = CreateMutexW(nullptr, FALSE, u"Vantorel");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    HANDLE second = CreateMutexW(nullptr, FALSE, u"Vantorel");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_NE(second, first);

    // Names are case-sensitive and other names are other mutexes.
    HANDLE other = CreateMutexW(nullptr, FALSE, u"vantorel");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    // The name lives while any handle is open.
    EXPECT_TRUE(CloseHandle(first));
    // first is closed, but second still holds the name, so this joins it. Only after second and
    // third are closed as well does the name count as new.
    HANDLE third = CreateMutexW(nullptr, FALSE, u"Vantorel");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(CloseHandle(third));
    HANDLE again = CreateMutexW(nullptr, FALSE, u"Vantorel");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(again);
    CloseHandle(other);
}

TEST_F(KernelMutex, UnnamedMutexesAreAlwaysNew) {
    // Null and the empty string both mean no name. The error is read after the second creation,
    // where a shared object would show as ERROR_ALREADY_EXISTS.
    for (const WCHAR* name : {static_cast<const WCHAR*>(nullptr), u""}) {
        HANDLE a = CreateMutexW(nullptr, FALSE, name);
        HANDLE b = CreateMutexW(nullptr, FALSE, name);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        CloseHandle(a);
        CloseHandle(b);
    }
}

TEST_F(KernelMutex, ASecondProcessSeesTheNameUntilTheFirstClosesIt) {
    HANDLE mine = CreateMutexW(nullptr, FALSE, u"Vantorel");
    ASSERT_NE(mine, nullptr);
    OtherProcess second(root_, "Vantorel");
    // The line also serves as a signal: once it has arrived, the second process holds its handle,
    // and closing `mine` further down cannot free the name.
    EXPECT_EQ(second.ReadLine(), "exists");

    OtherProcess otherName(root_, "Vantorel2");
    EXPECT_EQ(otherName.ReadLine(), "created");

    // The name outlives the creator's handle while the second process holds one.
    ASSERT_TRUE(CloseHandle(mine));
    mine = CreateMutexW(nullptr, FALSE, u"Vantorel");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(CloseHandle(mine));

    second.Send("close");
    // Waiting for the answer makes sure the last handle is closed before the third process tries
    // the name.
    EXPECT_EQ(second.ReadLine(), "closed");
    OtherProcess third(root_, "Vantorel");
    EXPECT_EQ(third.ReadLine(), "created");
}

TEST_F(KernelMutex, AKilledProcessLeavesNoNameBehind) {
    {
        OtherProcess first(root_, "Vantorel");
        ASSERT_EQ(first.ReadLine(), "created");
        OtherProcess second(root_, "Vantorel");
        EXPECT_EQ(second.ReadLine(), "exists");
        // Killing one of two holders must not free the name, which the probe confirms. After the
        // probe is closed and the first process killed as well, nobody holds it.
        second.Kill();
        HANDLE probe = CreateMutexW(nullptr, FALSE, u"Vantorel");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        CloseHandle(probe);
        first.Kill();
    }
    OtherProcess next(root_, "Vantorel");
    EXPECT_EQ(next.ReadLine(), "created");
    HANDLE mine = CreateMutexW(nullptr, FALSE, u"Vantorel");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(mine);
}

TEST_F(KernelMutex, OtherDevicesHaveOtherNames) {
    HANDLE mine = CreateMutexW(nullptr, FALSE, u"Vantorel");
    ASSERT_NE(mine, nullptr);
    // The same name under another root is a new mutex, even while `mine` is open.
    OtherProcess elsewhere(root_ / "second-device", "Vantorel");
    EXPECT_EQ(elsewhere.ReadLine(), "created");
    CloseHandle(mine);
}

TEST_F(KernelMutex, NamesStayInsideRun) {
    const std::u16string names[] = {u"../escape", u"..", u"a/b",           u"a\\b",   u"/tmp/x",
                                    u"%0041",     u"A",  u"\u00e9t\u00e9", u".hidden"};
    // The handles stay open until the end, so each name is still alive when the next is created.
    // If they were closed at once, two names that meet would go unnoticed.
    std::vector<HANDLE> handles;
    for (const std::u16string& name : names) {
        HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
        ASSERT_NE(h, nullptr);
        // "%0041" and "A" must not meet: every name is its own.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        handles.push_back(h);
    }
    // Searches the whole device: regular files may lie only directly in run/, so "a/b" must not
    // have been taken as a path.
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        const fs::path& p = entry.path();
        if (entry.is_regular_file()) {
            EXPECT_EQ(p.parent_path(), root_ / "run") << p;
        }
    }
    EXPECT_FALSE(fs::exists(root_ / "escape"));
    for (HANDLE h : handles) {
        CloseHandle(h);
    }
    // An overlong name is refused and not cut, since cutting could make two different names meet.
    std::u16string tooLong(300, u'x');
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, tooLong.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST(KernelMutexNoDevice, NamedMutexesNeedADevice) {
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Vantorel"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// Carries a mutex into a thread and the result of its wait back. waitResult starts at 0xDEAD,
// which is none of the results expected here, so the test can tell that the wait has not returned.
// It is atomic because the test reads it while the thread may be writing.
struct Contender {
    HANDLE mutex;
    std::atomic<DWORD> waitResult{0xDEAD};
};

DWORD WINAPI TakeAndRelease(LPVOID parameter) {
    auto* c = static_cast<Contender*>(parameter);
    c->waitResult = WaitForSingleObject(c->mutex, INFINITE);
    ReleaseMutex(c->mutex);
    return 0;
}

TEST_F(KernelMutex, OwnershipWithinTheProcess) {
    // TRUE makes the creating thread the owner, and the wait below takes the mutex a second time,
    // so it takes two releases before another thread can have it.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Owned");
    ASSERT_NE(mutex, nullptr);
    // Owned by this thread, recursively.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));

    Contender contender{mutex};
    HANDLE thread = CreateThread(nullptr, 0, TakeAndRelease, &contender, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Gives the thread time to reach its wait. The check that follows can only catch a mutex
    // handed over too early.
    Sleep(20);
    EXPECT_EQ(contender.waitResult, 0xDEADu);
    EXPECT_TRUE(ReleaseMutex(mutex));
    Sleep(20);
    EXPECT_EQ(contender.waitResult, 0xDEADu); // still held once
    EXPECT_TRUE(ReleaseMutex(mutex));
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(contender.waitResult, static_cast<DWORD>(WAIT_OBJECT_0));

    // Both holds are given back by now, so this thread no longer owns the mutex.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

    // Joining an existing mutex never takes it.
    HANDLE joined = CreateMutexW(nullptr, TRUE, u"Owned");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(ReleaseMutex(joined));

    // A thread handle is valid but no mutex, hence a different error.
    EXPECT_FALSE(ReleaseMutex(thread));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(thread);
    CloseHandle(joined);
    CloseHandle(mutex);
}

TEST_F(KernelMutex, WaitingOnAHeldMutexTimesOut) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    Contender holder{mutex};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            auto* c = static_cast<Contender*>(parameter);
            return WaitForSingleObject(c->mutex, 0); // takes it and ends holding it
        },
        &holder, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    // The thread has ended without releasing, and the mutex still counts as held, so the 10 ms run
    // out.
    EXPECT_EQ(WaitForSingleObject(mutex, 10), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(thread);
    CloseHandle(mutex);
}

TEST_F(KernelMutex, ManyThreadsCreatingAndClosingAgreeOnTheName) {
    // Threads that create and close the same name at once: each creation sees either
    // a live object or none, never a name left half-released.
    struct Shared {
        std::atomic<int> failures{0};
    } shared;
    // A lambda without captures converts to a plain function pointer, as CreateThread needs, so
    // the shared counter travels through the parameter.
    auto worker = [](LPVOID parameter) -> DWORD {
        auto* s = static_cast<Shared*>(parameter);
        for (int i = 0; i < 200; ++i) {
            HANDLE h = CreateMutexW(nullptr, FALSE, u"Busy");
            DWORD error = GetLastError();
            if (h == nullptr || (error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS)) {
                ++s->failures;
            }
            CloseHandle(h);
        }
        return 0;
    };
    HANDLE threads[4];
    for (HANDLE& t : threads) {
        t = CreateThread(nullptr, 0, worker, &shared, 0, nullptr);
        ASSERT_NE(t, nullptr);
    }
    // Every thread must have ended before the counter is read and `shared` goes out of scope.
    for (HANDLE t : threads) {
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
    }
    EXPECT_EQ(shared.failures, 0);
    // Once every handle is closed the name is free again, in this process and outside.
    HANDLE last = CreateMutexW(nullptr, FALSE, u"Busy");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    OtherProcess other(root_, "Busy");
    EXPECT_EQ(other.ReadLine(), "exists");
    CloseHandle(last);
}

} // namespace
