// The thread's queue: posted messages in order, characters from keys, WM_QUIT, PeekMessageW
// and timers.
#include <gtest/gtest.h>
#include <windows.h>

#include "message_log.h"

using vt_test::MessageLog;

namespace {

using Lines = std::vector<std::string>;

// Gives each test a logging window of its own. The messages go through the real queue, and what
// reaches the window procedure is read back from MessageLog as text.
class UserMessageQueue : public ::testing::Test {
  protected:
    // The name is handed over before creation because the window already logs while
    // CreateWindowExW runs, when no handle is known yet. Clear then drops those creation messages,
    // so a test's first Take starts with what the test itself caused.
    void SetUp() override {
        ASSERT_TRUE(vt_test::RegisterLoggingClass(u"Logged"));
        MessageLog::NameNext("window");
        window =
            CreateWindowExW(0, u"Logged", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        MessageLog::Clear();
    }
    // Dispatches everything queued now, translating keys.
    void Pump() {
        MSG msg;
        // PeekMessageW does not wait, so the loop ends as soon as the queue is empty.
        // TranslateMessage has to come before the dispatch: it queues the WM_CHAR while the key
        // message is still being handled.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    HWND window = nullptr;
};

TEST_F(UserMessageQueue, PostedMessagesArriveInOrderAndThreadMessagesAreNotDispatched) {
    PostMessageW(window, WM_APP, 1, 0);
    PostMessageW(nullptr, WM_APP + 5, 0, 0);
    PostMessageW(window, WM_APP, 2, 0);
    MSG msg;
    std::vector<std::pair<HWND, WPARAM>> got;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The message posted without a window comes back with a null hwnd and is marked 99, so its
        // place between the two window messages shows in the list.
        got.emplace_back(msg.hwnd, msg.message == WM_APP ? msg.wParam : 99);
    }
    EXPECT_EQ(got, (std::vector<std::pair<HWND, WPARAM>>{{window, 1}, {nullptr, 99}, {window, 2}}));
}

TEST_F(UserMessageQueue, PeekWithoutRemovingLeavesTheMessageAndFiltersSelect) {
    PostMessageW(window, WM_APP, 1, 0);
    PostMessageW(window, WM_USER, 2, 0);
    MSG msg;
    // The filter reaches past the older WM_APP to the WM_USER behind it. PM_NOREMOVE leaves it
    // there for the second call to take, and the third finds nothing although WM_APP is still
    // queued.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UserMessageQueue, TranslateMakesCharactersOfTheKeysThatTypeThemRightAfterTheKey) {
    MessageLog::Only({WM_KEYDOWN, WM_KEYUP, WM_CHAR});
    // All key messages are queued before Pump translates the first. A WM_CHAR logged between a
    // key's down and up has therefore overtaken the WM_KEYUP already waiting. F8 types 0x2a and F9
    // 0x23; Up and Escape type nothing.
    for (UINT vk :
         {UINT('7'), UINT(VK_F8), UINT(VK_F9), UINT(VK_RETURN), UINT(VK_UP), UINT(VK_ESCAPE)}) {
        PostMessageW(window, WM_KEYDOWN, vk, 1);
        PostMessageW(window, WM_KEYUP, vk, 1);
    }
    Pump();
    EXPECT_EQ(MessageLog::Take(), (Lines{
                                      "window: WM_KEYDOWN 0x37",
                                      "window: WM_CHAR 0x37",
                                      "window: WM_KEYUP 0x37",
                                      "window: WM_KEYDOWN 0x77",
                                      "window: WM_CHAR 0x2a",
                                      "window: WM_KEYUP 0x77",
                                      "window: WM_KEYDOWN 0x78",
                                      "window: WM_CHAR 0x23",
                                      "window: WM_KEYUP 0x78",
                                      "window: WM_KEYDOWN 0xd",
                                      "window: WM_CHAR 0xd",
                                      "window: WM_KEYUP 0xd",
                                      "window: WM_KEYDOWN 0x26",
                                      "window: WM_KEYUP 0x26",
                                      "window: WM_KEYDOWN 0x1b",
                                      "window: WM_KEYUP 0x1b",
                                  }));
}

TEST_F(UserMessageQueue, QuitComesAfterWhatWasPostedBeforeAndEndsGetMessage) {
    // Quit is requested first yet arrives last, as it is reported only once no posted message is
    // left. GetMessageW then answers 0 with the exit code 3 in wParam, and the request is used up.
    PostQuitMessage(3);
    PostMessageW(window, WM_APP, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UserMessageQueue, GetMessageOnADeadWindowFails) {
    MSG msg;
    // The failure is -1, not 0, so a loop that tests only for non-zero would keep running on it.
    EXPECT_EQ(GetMessageW(&msg, reinterpret_cast<HWND>(0x4444), 0, 0), -1);
}

// Does not record, so a message it answers leaves a gap in the log.
LRESULT CALLBACK AnswerSeven(HWND, UINT, WPARAM, LPARAM) {
    return 7;
}

// Sending again and again to one window: each message goes to the procedure the window
// has at that moment, and none to a window that is gone.
TEST_F(UserMessageQueue, EachMessageSentGoesToTheProcedureOfTheWindowAsItIsNow) {
    MessageLog::Only({WM_APP + 1, WM_APP + 2, WM_APP + 3, WM_APP + 4});
    SendMessageW(window, WM_APP + 1, 0, 0);
    // SetWindowLongPtrW answers the previous procedure, which is kept to be put back below. Only
    // the second message goes to AnswerSeven, so the log holds 0x8001 and 0x8003 (WM_APP is
    // 0x8000).
    auto logged = SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AnswerSeven));
    EXPECT_EQ(SendMessageW(window, WM_APP + 2, 0, 0), 7);
    SetWindowLongPtrW(window, GWLP_WNDPROC, logged);
    SendMessageW(window, WM_APP + 3, 0, 0);
    EXPECT_EQ(MessageLog::Take(), (Lines{"window: message 0x8001", "window: message 0x8003"}));
    ASSERT_TRUE(DestroyWindow(window));
    // Cleared first, so that the error read below can only come from the send to the destroyed
    // window.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(window, WM_APP + 4, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(MessageLog::Take(), Lines{});
}

TEST_F(UserMessageQueue, TimersTickUntilKilled) {
    MessageLog::Only({WM_TIMER});
    // With a window given, the timer keeps the id the caller chose.
    ASSERT_EQ(SetTimer(window, 9, 10, nullptr), 9u);
    MSG msg;
    int ticks = 0;
    while (ticks < 2 && GetMessageW(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_TIMER) {
            ++ticks;
        }
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(MessageLog::Take(), (Lines{"window: WM_TIMER 9", "window: WM_TIMER 9"}));
    EXPECT_TRUE(KillTimer(window, 9));
    EXPECT_FALSE(KillTimer(window, 9));
    // Three periods of the 10 ms timer: one still running would have ticked by now.
    Sleep(30);
    Pump();
    EXPECT_TRUE(MessageLog::Take().empty());
}

// A timer procedure gets no pointer of the caller's, so the count has to live outside the test.
int procTicks;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) {
    ++procTicks;
}

TEST_F(UserMessageQueue, TimerProceduresAreCalledByDispatch) {
    // Without a window the id passed in is ignored and a new one is answered; KillTimer needs that
    // one.
    UINT_PTR id = SetTimer(nullptr, 0, 5, CountTick);
    ASSERT_NE(id, 0u);
    MSG msg;
    while (procTicks == 0 && GetMessageW(&msg, nullptr, 0, 0)) {
        // The WM_TIMER has no window; dispatch calls the procedure it carries. The loop stops
        // after the first call, hence exactly one tick.
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(procTicks, 1);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

} // namespace
