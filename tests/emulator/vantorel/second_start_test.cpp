/*
 * Starts a second emulator on a device directory that another process already holds, and checks
 * what each side does. A headless start must be refused with one line naming the running process,
 * while a windowed start must raise the first one's window and succeed. The first process is
 * either a small holder program that prints its progress or a real headless emulator fed through
 * its standard input. Lines read from it serve as synchronisation: each test waits for one before
 * it goes on, so the first is known to hold the device by then. The later tests also talk to the
 * first through its control socket.
 */
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "emulator_run.h"
#include "handset/control_socket.h"

namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;

class SecondStartTest : public EmulatorRunTest {
  protected:
    // A windowed second start; SDL's dummy driver stands in for a display, which a
    // second start never opens a window on anyway.
    ProcessResult WindowedSecondStart() {
        return RunProcess({VT_VANTOREL, "--device", device_.string()}, "",
                          {{"SDL_VIDEODRIVER", "dummy"}});
    }

    // The line that refuses a headless start on a running handset.
    void ExpectRefusedNaming(const ProcessResult& run, pid_t pid) {
        // Exactly one newline on stderr means the refusal is the whole message. Both texts carry
        // the absolute device path, so they can be used from any directory.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "") << "the refused start ran its script";
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("a handset runs on " + std::filesystem::absolute(device_).string() +
                               " already (pid " + std::to_string(pid) + ")"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("vantorel-device --device " +
                               std::filesystem::absolute(device_).string() + " script FILE|-"),
                  std::string::npos)
            << run.err;
    }
};

TEST_F(SecondStartTest, HeadlessStartOnARunningHandsetRunsNothingAndNamesIt) {
    ChildProcess first({VT_INSTANCE_HOLDER, device_.string(), "0"});
    // The holder's lines come in a fixed order, and "mutex" must be read before "windows". Its
    // last argument is the delay in milliseconds before its windows exist, here none.
    ASSERT_EQ(first.ReadLine(seconds(10)), "mutex");
    ASSERT_EQ(first.ReadLine(seconds(10)), "windows Other Other");

    ExpectRefusedNaming(RunHeadless("dump\n"), first.pid());
    // Nothing may arrive here, so the test spends the full 300 ms; a "raised" line within that
    // time would fail it.
    EXPECT_EQ(first.ReadLine(milliseconds(300)), std::nullopt) << "the refused start raised it";
}

TEST_F(SecondStartTest, WindowedSecondStartRaisesTheFirstWithItsDialogsAndSaysSo) {
    ChildProcess first({VT_INSTANCE_HOLDER, device_.string(), "0"});
    ASSERT_EQ(first.ReadLine(seconds(10)), "mutex");
    ASSERT_EQ(first.ReadLine(seconds(10)), "windows Other Other");

    ProcessResult second = WindowedSecondStart();
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_NE(second.err.find("(pid " + std::to_string(first.pid()) +
                              "): its window was brought to the front"),
              std::string::npos)
        << second.err;
    // The owned dialog is in front and has the keypad, its main window right behind it.
    EXPECT_EQ(first.ReadLine(seconds(5)), "raised OwnedDialog OwnedDialog");
}

TEST_F(SecondStartTest, SecondStartWaitsForAWindowStillBeingCreated) {
    constexpr int kCreationMs = 1500;
    ChildProcess first({VT_INSTANCE_HOLDER, device_.string(), std::to_string(kCreationMs)});
    ASSERT_EQ(first.ReadLine(seconds(10)), "mutex");
    // The clock starts once the first holds the mutex but has no window yet. A second start that
    // gave up, or reported success at once, would return well before the 1500 ms are over.
    const auto start = std::chrono::steady_clock::now();

    ProcessResult second = WindowedSecondStart();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_GE(took, milliseconds(kCreationMs));
    // This line was printed while the second start was still waiting and is read only now. It has
    // to be taken off first, or the "raised" check would meet it instead.
    ASSERT_EQ(first.ReadLine(seconds(5)), "windows Other Other");
    EXPECT_EQ(first.ReadLine(seconds(5)), "raised OwnedDialog OwnedDialog");
}

TEST_F(SecondStartTest, SecondEmulatorLeavesTheFirstRunningAndAThirdTakesOverLater) {
    ChildProcess first({VT_VANTOREL, "--headless", "--script", "-", "--device", device_.string()});
    // The phone book's greeting is closed first, as a person would.
    first.Write("key ACTION\ndump\n");
    // A dump can only be printed once the script is being run, so having this line proves that the
    // first is up before the second start is tried.
    auto before = first.ReadLine(seconds(30));
    ASSERT_TRUE(before) << first.Errors();

    ExpectRefusedNaming(RunHeadless("dump\n"), first.pid());

    first.Write("dump\nmenu Menu/Exit\n");
    auto after = first.ReadLine(seconds(30));
    ASSERT_TRUE(after);
    first.CloseInput();
    EXPECT_EQ(first.Wait(seconds(30)), 0) << first.Errors();
    json dump = json::parse(*after);
    // One window of the first's own class and an unchanged caption show that the refused start
    // left nothing behind in it.
    ASSERT_EQ(dump["windows"].size(), 1u) << *after;
    EXPECT_EQ(dump["windows"][0]["class"], "Vantorel");
    EXPECT_EQ(dump["caption"], "SMS: Inbox");

    // With the first gone, the next start is a first instance again.
    ProcessResult third = RunHeadless("dump\n");
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(Dumps(third.out).size(), 1u);
}

TEST_F(SecondStartTest, GarbageOnTheControlSocketLeavesTheHandsetRunning) {
    ChildProcess first({VT_VANTOREL, "--headless", "--script", "-", "--device", device_.string()});
    // The phone book's greeting is closed first, as a person would.
    first.Write("key ACTION\ndump\n");
    ASSERT_TRUE(first.ReadLine(seconds(30))) << first.Errors();

    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The copy stops one byte short of the array, and the address was zeroed before, so the
        // path stays null-terminated at any length.
        handset::control::SocketPath(device_).string().copy(address.sun_path,
                                                            sizeof(address.sun_path) - 1);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // The length 14 is given because the text begins with a null byte, which would otherwise
        // end it at once. Its newline closes a first, malformed request; the 70000 letters after
        // it have none and so form one overlong request. Hence two different replies are expected.
        const std::string garbage =
            std::string("\x00\x01garbage\xff{{{\n", 14) + std::string(70000, 'z');
        // With MSG_NOSIGNAL a peer that closes early makes send fail instead of killing the test
        // with SIGPIPE.
        send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL);
        std::string replies;
        char chunk[4096];
        // Replies may come in pieces, so they are gathered until recv returns 0 or an error. That
        // means the emulator has to close this connection for the test to go on.
        for (ssize_t n; (n = recv(fd, chunk, sizeof(chunk), 0)) > 0;) {
            replies.append(chunk, static_cast<size_t>(n));
        }
        close(fd);
        EXPECT_NE(replies.find("malformed request"), std::string::npos) << replies;
        EXPECT_NE(replies.find("request longer than"), std::string::npos) << replies;
    }

    // The socket still serves, and so does the script.
    std::string error;
    auto client = handset::control::Client::Connect(device_, &error);
    ASSERT_TRUE(client) << error;
    auto reply = client->Send({{"op", "run"}, {"command", "key SIDEWAYS"}}, &error);
    ASSERT_TRUE(reply) << error;
    // The fallback is the opposite of what is expected, so a reply without "ok" fails the check
    // too.
    EXPECT_EQ(reply->value("ok", true), false);
    reply = client->Send({{"op", "run"}, {"command", "dump"}}, &error);
    ASSERT_TRUE(reply) << error;
    // The dump travels as a string inside the reply and has to be parsed a second time.
    EXPECT_EQ(json::parse(reply->value("output", "")).value("caption", ""), "SMS: Inbox");

    first.Write("menu Menu/Exit\n");
    first.CloseInput();
    EXPECT_EQ(first.Wait(seconds(30)), 0) << first.Errors();
}

TEST_F(SecondStartTest, ARunRequestThatWaitsHoldsUpNoSecondStart) {
    ChildProcess first({VT_VANTOREL, "--headless", "--script", "-", "--device", device_.string()});
    // The phone book's greeting is closed first, as a person would.
    first.Write("key ACTION\ndump\n");
    ASSERT_TRUE(first.ReadLine(seconds(30))) << first.Errors();

    // Another terminal drives the handset through a long wait.
    constexpr int kWaitMs = 4000;
    std::string error;
    auto waiting = handset::control::Client::Connect(device_, &error);
    ASSERT_TRUE(waiting) << error;
    // Written by the driver thread and read only after join, which is what makes it fit to use
    // without a lock.
    std::optional<json> waited;
    std::thread driver([&] {
        std::string why;
        waited =
            waiting->Send({{"op", "run"}, {"command", "wait " + std::to_string(kWaitMs)}}, &why);
    });
    std::this_thread::sleep_for(milliseconds(200)); // the wait has begun

    const auto start = std::chrono::steady_clock::now();
    auto asking = handset::control::Client::Connect(device_, &error);
    ASSERT_TRUE(asking) << error;
    auto found = asking->Send({{"op", "find_window"}, {"class", "Vantorel"}}, &error);
    // The limit covers connecting as well as the answer. With about 3800 ms of the wait still
    // ahead, a socket that served one client at a time could not meet it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(100));
    ASSERT_TRUE(found) << error;
    EXPECT_TRUE(found->value("window", json()).is_number_unsigned()) << *found;

    ProcessResult second = WindowedSecondStart();
    // Still measured from before the second client connected, so the query and the whole second
    // start together must fit into 4000 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(kWaitMs))
        << "the second start waited for the first's script";
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "");

    driver.join();
    ASSERT_TRUE(waited);
    EXPECT_EQ(waited->value("ok", false), true) << *waited;
    first.Write("menu Menu/Exit\n");
    first.CloseInput();
    EXPECT_EQ(first.Wait(seconds(30)), 0) << first.Errors();
}

} // namespace
