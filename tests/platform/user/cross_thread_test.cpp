// Windows of other threads: SendMessageW waits for the owning thread to handle the
// message, and handles what is sent to the waiting thread meanwhile.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <future>
#include <thread>

#include "message_log.h"

using vt_test::MessageLog;

namespace {

using Lines = std::vector<std::string>;

constexpr UINT kDouble = WM_APP;
constexpr UINT kAskBack = WM_APP + 1;
constexpr UINT kAnswerBack = WM_APP + 2;
constexpr UINT kPosted = WM_APP + 3;

// Written by the remote thread before it fulfils the promise in SetUp, so the main thread sees the
// value once ready.get() returns.
DWORD remoteThreadId;
DWORD mainThreadId;
HWND localWindow;

std::string Where() {
    DWORD id = GetCurrentThreadId();
    return id == remoteThreadId ? "remote thread"
           : id == mainThreadId ? "main thread"
                                : "another thread";
}

// Runs on the thread that owns the window, whichever thread sent the message, and the notes put
// that on record. The result travels back to the sender: 21 in wParam comes back as 42.
LRESULT CALLBACK RemoteProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case kDouble:
        MessageLog::Note("remote: doubles on the " + Where());
        return static_cast<LRESULT>(wParam * 2);
    case kAskBack: {
        MessageLog::Note("remote: asks back on the " + Where());
        // The main thread is still blocked in its own SendMessageW here. This nested send can only
        // finish if that thread handles sent messages while it waits; otherwise the two would wait
        // for each other. The 3 from LocalProc makes the answer 103.
        return 100 + SendMessageW(localWindow, kAnswerBack, 0, 0);
    }
    case kPosted: MessageLog::Note("remote: posted message on the " + Where()); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

LRESULT CALLBACK LocalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kAnswerBack) {
        MessageLog::Note("local: answers on the " + Where());
        return 3;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class UserCrossThread : public ::testing::Test {
  protected:
    void SetUp() override {
        mainThreadId = GetCurrentThreadId();
        ASSERT_TRUE(vt_test::RegisterLoggingClass(u"Remote", RemoteProc));
        ASSERT_TRUE(vt_test::RegisterLoggingClass(u"Local", LocalProc));
        localWindow =
            CreateWindowExW(0, u"Local", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // A window belongs to the thread that creates it, so the handle has to be made on the new
        // thread and passed back.
        std::promise<HWND> created;
        auto ready = created.get_future();
        remote = std::thread([&created] {
            remoteThreadId = GetCurrentThreadId();
            created.set_value(CreateWindowExW(0, u"Remote", u"remote text", 0, 0, 0, 10, 10,
                                              nullptr, nullptr, nullptr, nullptr));
            MSG msg;
            // Besides taking posted messages, GetMessageW is where this thread handles messages
            // sent by others. It returns 0 for WM_QUIT, which ends the thread.
            while (GetMessageW(&msg, nullptr, 0, 0)) {
                DispatchMessageW(&msg);
            }
        });
        remoteWindow = ready.get();
        ASSERT_TRUE(remoteWindow);
        MessageLog::Clear();
    }
    void TearDown() override {
        // Without the quit message the remote loop would block in GetMessageW and join would never
        // return.
        PostThreadMessageW(remoteThreadId, WM_QUIT, 0, 0);
        remote.join();
    }
    std::thread remote;
    HWND remoteWindow = nullptr;
};

TEST_F(UserCrossThread, SendWaitsForTheOwningThreadAndGetsItsAnswer) {
    EXPECT_EQ(SendMessageW(remoteWindow, kDouble, 21, 0), 42);
    EXPECT_EQ(MessageLog::Take(), (Lines{"remote: doubles on the remote thread"}));
    // The length of "remote text", asked from a thread that does not own the window.
    EXPECT_EQ(GetWindowTextLengthW(remoteWindow), 11);
    DWORD process = 0;
    EXPECT_EQ(GetWindowThreadProcessId(remoteWindow, &process), remoteThreadId);
    EXPECT_NE(process, 0u);
}

TEST_F(UserCrossThread, TheWaitingThreadHandlesWhatIsSentToIt) {
    EXPECT_EQ(SendMessageW(remoteWindow, kAskBack, 0, 0), 103);
    EXPECT_EQ(MessageLog::Take(), (Lines{"remote: asks back on the remote thread",
                                         "local: answers on the main thread"}));
}

TEST_F(UserCrossThread, PostedMessagesRunOnTheOwningThread) {
    ASSERT_TRUE(PostMessageW(remoteWindow, kPosted, 0, 0));
    Lines lines;
    // PostMessageW does not wait for the handler, so the test polls: at most 400 rounds of 5 ms,
    // about two seconds, stopping at the first line.
    for (int i = 0; i < 400 && lines.empty(); ++i) {
        Sleep(5);
        lines = MessageLog::Take();
    }
    EXPECT_EQ(lines, (Lines{"remote: posted message on the remote thread"}));
}

TEST_F(UserCrossThread, OnlyTheOwningThreadDestroysAWindow) {
    EXPECT_FALSE(DestroyWindow(remoteWindow));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindow(remoteWindow));
}

TEST(UserCrossThreadEnd, SendToAThreadThatEndsWithoutHandlingItAnswersZero) {
    ASSERT_TRUE(vt_test::RegisterLoggingClass(u"Remote", RemoteProc));
    std::promise<HWND> created;
    auto ready = created.get_future();
    std::thread ending([&created] {
        created.set_value(CreateWindowExW(0, u"Remote", u"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                          nullptr, nullptr));
        Sleep(100); // never looks at its queue
    });
    // The send starts while the other thread sleeps and stays pending until that thread ends. The
    // end releases the sender with 0 instead of the 42 a handled message would give.
    HWND hwnd = ready.get();
    EXPECT_EQ(SendMessageW(hwnd, kDouble, 21, 0), 0);
    // The window goes away with its thread, so IsWindow is asked only after the join.
    ending.join();
    EXPECT_FALSE(IsWindow(hwnd));
}

} // namespace
