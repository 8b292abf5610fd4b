/*
 * Tests the handset's control socket from both ends: newline-terminated JSON requests go in, and
 * one JSON line comes back for each. Most tests run the real server inside the test process on a
 * fresh temporary device root, set up by the fixture, and reach it through the real client (Ask)
 * or through raw bytes (RawConnection). The others put a listener of their own or a second process
 * in the server's place. Handlers and listeners often capture a test's locals by reference, so
 * such a test collects the outstanding replies before it returns.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "handset/control_socket.h"
#include "handset/device_root.h"

namespace {

namespace control = handset::control;
using nlohmann::json;

// A connection that sends raw bytes, for what the client would never send.
class RawConnection {
  public:
    // A failed connect is recorded rather than reported, since some tests expect to be turned
    // away.
    explicit RawConnection(const std::filesystem::path& root)
        : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = control::SocketPath(root).string();
        // The copy adds no terminator; the zeroed address supplies it, because at most all but the
        // last byte is written.
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawConnection() { close(fd_); }

    bool connected() const { return connected_; }
    // The assertion returns from Send alone; the calling test records the failure and carries on.
    void Send(const std::string& bytes) { ASSERT_TRUE(TrySend(bytes)); }
    // For a connection the server may already have closed.
    bool TrySend(const std::string& bytes) {
        // MSG_NOSIGNAL turns a write to a closed connection into an ordinary failure instead of a
        // SIGPIPE.
        return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // The next reply line; absent when the server closed the connection or `bound` passed.
    std::optional<std::string> ReadLine(int boundMs = 5000) {
        // The bound applies to each wait for data, not to the whole line.
        while (buffer_.find('\n') == std::string::npos) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, boundMs) <= 0) {
                // Sets silence apart from a closed connection, as both return nothing. Tests that
                // expect a close check that this flag is still false. It is never reset.
                timedOut_ = true;
                return std::nullopt;
            }
            char chunk[4096];
            ssize_t n = recv(fd_, chunk, sizeof(chunk), 0);
            if (n <= 0) {
                return std::nullopt;
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
        std::string line = buffer_.substr(0, buffer_.find('\n'));
        // Removes the line and its newline; bytes of a following reply stay buffered for the next
        // call.
        buffer_.erase(0, line.size() + 1);
        return line;
    }
    bool timedOut() const { return timedOut_; }

  private:
    int fd_;
    bool connected_ = false;
    bool timedOut_ = false;
    std::string buffer_;
};

// Makes a new connection for each request. On failure it records the error and returns a null JSON
// value, because gtest's ASSERT macros cannot be used in a function that returns a value.
json Ask(const std::filesystem::path& root, const json& request) {
    std::string error;
    auto client = control::Client::Connect(root, &error);
    EXPECT_TRUE(client) << error;
    if (!client) {
        return json();
    }
    auto reply = client->Send(request, &error);
    EXPECT_TRUE(reply) << error;
    return reply.value_or(json());
}

// Gives each test its own root directory and a running server. A test that needs something else in
// the server's place calls StopServer first, and Serve to start again.
class ControlSocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vt-control-XXXXXX").string();
        // mkdtemp replaces the X's in place, so `pattern` holds the real directory name
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // StartServer takes no root, so the device root has to be set before Serve.
        ASSERT_TRUE(handset::device::SetRoot(root_));
        Serve();
    }
    void TearDown() override {
        // The server is stopped before its directory is deleted from under it.
        control::StopServer();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    void Serve() {
        std::string error;
        ASSERT_TRUE(control::StartServer(&error)) << error;
        // StartServer may succeed before requests are being served, so the tests wait here before
        // they connect.
        ASSERT_TRUE(control::WaitUntilServing(std::chrono::seconds(5)));
    }
    // A search that finds nothing is a success with a null window, not an error, which makes it a
    // handy sign of life that needs no window.
    void ExpectServerAnswers() {
        json reply = Ask(root_, {{"op", "find_window"}, {"class", "NoSuchClass"}});
        EXPECT_EQ(reply, (json{{"ok", true}, {"window", nullptr}}));
    }

    std::filesystem::path root_;
};

TEST_F(ControlSocketTest, SocketIsPrivateToTheUser) {
    struct stat info {};
    ASSERT_EQ(stat(control::SocketPath(root_).c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The directory is checked as well: 0700 keeps other users from even reaching the socket's
    // path.
    ASSERT_EQ(stat((root_ / "run").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ControlSocketTest, GarbageIsAnsweredWithAnErrorOnTheSameConnection) {
    struct Case {
        std::string line;
        const char* reason;
    };
    // Some cases need care. The explicit length 13 keeps the text after the embedded NUL, which a
    // plain literal would cut off. The 40000 brackets stay under the request limit, so they test
    // deep nesting and not length. 4611686018427453444 is 2^62 + 65540: cut to 32 bits it would
    // pass for the handle 65540. The last case uses 65540 itself, which is accepted as a handle
    // and fails at the lookup.
    const Case cases[] = {
        {"hello", "not a JSON object"},
        {"", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {"{\"op\": \"find_window\"", "not a JSON object"},
        {std::string("{\"op\": \"x\0y\"}", 13), "not a JSON object"},
        {"{\"op\": \"\xff\xfe\"}", "not a JSON object"},
        {std::string(20000, '[') + std::string(20000, ']'), "not a JSON object"},
        {"{}", "no \"op\""},
        {"{\"op\": 7}", "no \"op\""},
        {"{\"op\": \"format_disk\"}", "unknown op \"format_disk\""},
        {"{\"op\": \"find_window\", \"class\": 5}", "\"class\" must be a string"},
        {"{\"op\": \"find_window\", \"text\": [\"a\"]}", "\"text\" must be a string"},
        {"{\"op\": \"raise_window\"}", "\"window\" must be a window handle"},
        {"{\"op\": \"raise_window\", \"window\": \"65540\"}", "\"window\" must be a window handle"},
        {"{\"op\": \"raise_window\", \"window\": -4}", "\"window\" must be a window handle"},
        {"{\"op\": \"raise_window\", \"window\": 0}", "\"window\" must be a window handle"},
        {"{\"op\": \"raise_window\", \"window\": 65541}", "\"window\" must be a window handle"},
        {"{\"op\": \"raise_window\", \"window\": 4611686018427453444}",
         "\"window\" must be a window handle"},
        {"{\"op\": \"raise_window\", \"window\": 1.5}", "\"window\" must be a window handle"},
        {"{\"op\": \"raise_window\", \"window\": 65540, \"owned\": 1}",
         "\"owned\" must be true or false"},
        {"{\"op\": \"raise_window\", \"window\": 65540}", "no such window"},
    };
    // One connection serves the whole table, so each answer also shows that the error before it
    // did not close the connection.
    RawConnection connection(root_);
    ASSERT_TRUE(connection.connected());
    for (const auto& c : cases) {
        connection.Send(c.line + "\n");
        auto line = connection.ReadLine();
        ASSERT_TRUE(line) << "no answer to " << c.line.substr(0, 60);
        json reply = json::parse(*line, nullptr, false);
        // The default is the opposite of what is expected, so a reply without "ok" fails too.
        EXPECT_EQ(reply.value("ok", true), false) << *line;
        EXPECT_NE(reply.value("error", "").find(c.reason), std::string::npos)
            << c.line.substr(0, 60) << " -> " << *line;
    }
    // After all those errors the same connection still answers a proper request, here one ending
    // in CR LF.
    connection.Send("{\"op\": \"find_window\", \"class\": \"NoSuchClass\"}\r\n");
    auto line = connection.ReadLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(json::parse(*line), (json{{"ok", true}, {"window", nullptr}}));
}

TEST_F(ControlSocketTest, OverlongRequestIsRefusedAndItsConnectionClosed) {
    RawConnection connection(root_);
    ASSERT_TRUE(connection.connected());
    // One byte over the limit and no newline: the refusal has to come without waiting for the line
    // to end.
    connection.Send(std::string(control::kMaxRequestBytes + 1, 'x'));
    auto line = connection.ReadLine();
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("request longer than 65536 bytes"), std::string::npos) << *line;
    // The second read must fail because the connection closed, not because time ran out.
    EXPECT_FALSE(connection.ReadLine());
    EXPECT_FALSE(connection.timedOut()) << "the connection stayed open";
    ExpectServerAnswers();
}

TEST_F(ControlSocketTest, RequestOfExactlyTheLimitIsRead) {
    std::string request = "{\"op\": \"find_window\", \"class\": \"\"}";
    // Spaces before the closing brace bring the request to the limit while it remains valid JSON.
    // The newline is sent on top, so it does not count towards the limit.
    request.insert(request.size() - 1,
                   std::string(control::kMaxRequestBytes - request.size(), ' '));
    ASSERT_EQ(request.size(), control::kMaxRequestBytes);
    RawConnection connection(root_);
    connection.Send(request + "\n");
    auto line = connection.ReadLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(json::parse(*line), (json{{"ok", true}, {"window", nullptr}}));
}

const char kFindNothing[] = "{\"op\": \"find_window\", \"class\": \"NoSuchClass\"}\n";

TEST_F(ControlSocketTest, AnUnfinishedRequestIsClosedButAnIdleConnectionStaysOpen) {
    // A client that keeps its connection between requests, as the console does.
    RawConnection kept(root_);
    // One full exchange leaves this connection idle between requests, unlike `silent` below, which
    // stops in the middle of one.
    kept.Send(kFindNothing);
    ASSERT_TRUE(kept.ReadLine());

    RawConnection silent(root_);
    ASSERT_TRUE(silent.connected());
    silent.Send("{\"op\": "); // and nothing more
    const auto start = std::chrono::steady_clock::now();
    // The half-sent request must not hold up other connections, hence the one-second limit on this
    // exchange.
    ExpectServerAnswers();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // The extra 2000 ms let the server's own timeout come first; if it doesn't, ReadLine gives up
    // and timedOut tells so.
    const int bound = static_cast<int>(control::kRequestTimeout.count()) + 2000;
    EXPECT_FALSE(silent.ReadLine(bound));
    EXPECT_FALSE(silent.timedOut()) << "the server kept the silent connection open";

    // Longer than a request may take, and the idle connection still answers.
    kept.Send(kFindNothing);
    auto line = kept.ReadLine();
    ASSERT_TRUE(line) << "the idle connection was closed";
    EXPECT_EQ(json::parse(*line), (json{{"ok", true}, {"window", nullptr}}));
}

TEST_F(ControlSocketTest, FindAndRaiseAnswerWhileAnotherRequestWaits) {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    // The handler blocks until the test sets `released`. It uses this test's locals, so its reply
    // is read before they go out of scope.
    control::SetHandler("run", [&](const json&) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return json{{"output", "waited"}};
    });
    RawConnection waiting(root_);
    waiting.Send("{\"op\": \"run\", \"command\": \"wait 600000\"}\n");
    {
        std::unique_lock lock(mutex);
        // Without this wait the requests below might be answered before the handler was even
        // entered, and the test would prove nothing.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return entered; }));
    }
    for (const json& request : {json{{"op", "find_window"}, {"class", "NoSuchClass"}},
                                json{{"op", "raise_window"}, {"window", 65540}}}) {
        const auto start = std::chrono::steady_clock::now();
        json reply = Ask(root_, request);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100))
            << request;
        // Any reply will do for raise_window, since what counts is that it came promptly, not
        // whether such a window exists.
        EXPECT_TRUE(reply.contains("ok")) << reply;
    }
    {
        std::lock_guard lock(mutex);
        // Changed under the mutex, so the handler cannot miss it between testing its condition and
        // going to sleep.
        released = true;
    }
    changed.notify_all();
    auto line = waiting.ReadLine();
    ASSERT_TRUE(line);
    // The handler returned just "output"; the server added "ok".
    EXPECT_EQ(json::parse(*line), (json{{"ok", true}, {"output", "waited"}}));
}

TEST_F(ControlSocketTest, IdleConnectionsNeverLockOutANewOne) {
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (size_t i = 0; i < control::kMaxConnections; ++i) {
        idle.push_back(std::make_unique<RawConnection>(root_));
        // Each connection completes one exchange, so it has been accepted and is idle before the
        // next one is opened.
        idle.back()->Send(kFindNothing);
        ASSERT_TRUE(idle.back()->ReadLine()) << i;
    }
    // The bound is reached: the next one still gets in, in place of the oldest.
    ExpectServerAnswers();
    EXPECT_FALSE(idle.front()->ReadLine());
    EXPECT_FALSE(idle.front()->timedOut()) << "the oldest idle connection was kept";
    // The newest connection must survive: making room costs the oldest one its place.
    idle.back()->Send(kFindNothing);
    EXPECT_TRUE(idle.back()->ReadLine());
}

TEST_F(ControlSocketTest, ANewConnectionIsRefusedWhenEveryOneIsInsideARequest) {
    std::mutex mutex;
    std::condition_variable changed;
    size_t entered = 0;
    bool released = false;
    // Holds each request inside the handler and counts arrivals, so the test knows when every
    // permitted connection is busy.
    control::SetHandler("run", [&](const json&) {
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return json::object();
    });
    std::vector<std::unique_ptr<RawConnection>> busy;
    for (size_t i = 0; i < control::kMaxConnections; ++i) {
        busy.push_back(std::make_unique<RawConnection>(root_));
        busy.back()->Send("{\"op\": \"run\", \"command\": \"wait 1\"}\n");
    }
    {
        std::unique_lock lock(mutex);
        // All of them must be inside the handler; one still idle could be closed to make room, and
        // the newcomer would be let in.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5),
                                     [&] { return entered == control::kMaxConnections; }));
    }
    RawConnection refused(root_);
    refused.TrySend(kFindNothing); // fails when the server closed it first
    // No reply and no timeout: the server closed the connection instead of leaving it to wait.
    EXPECT_FALSE(refused.ReadLine());
    EXPECT_FALSE(refused.timedOut());
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    // Refusing the newcomer must not have harmed those already at work, so each still gets its
    // reply. Reading them also sees the handlers finish with the mutex and the counters above.
    for (auto& connection : busy) {
        EXPECT_TRUE(connection->ReadLine());
    }
    ExpectServerAnswers();
}

TEST_F(ControlSocketTest, ConnectionsOfAnotherUserAreClosedUnanswered) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    // Open the way for the other user, so that only the peer check stands in it.
    ASSERT_EQ(chmod(root_.c_str(), 0711), 0);
    ASSERT_EQ(chmod((root_ / "run").c_str(), 0711), 0);
    ASSERT_EQ(chmod(control::SocketPath(root_).c_str(), 0666), 0);
    // Connects from a forked child, so the change of user leaves the test process alone. The exit
    // code carries the result: 0 answered, 1 no answer, 2 could not connect, 3 could not change
    // user, and -1 if a signal ended the child. Leaving with _exit keeps the child from running
    // the rest of the test program.
    auto runAs = [this](uid_t user) {
        pid_t pid = fork();
        if (pid == 0) {
            if (user != 0 && seteuid(user) != 0) {
                _exit(3);
            }
            RawConnection connection(root_);
            if (!connection.connected()) {
                _exit(2);
            }
            connection.Send("{\"op\": \"find_window\", \"class\": \"Vantorel\"}\n");
            _exit(connection.ReadLine() ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(runAs(65534), 1) << "0: answered, 2: could not connect";
    // The same steps as root get an answer, which shows that the refusal above comes from the user
    // and not from the setup.
    EXPECT_EQ(runAs(0), 0);
}

TEST_F(ControlSocketTest, ClientRefusesAServerOfAnotherUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to serve as another user";
    }
    control::StopServer();
    ASSERT_EQ(chmod(root_.c_str(), 0711), 0);
    // The other user has to create a socket file in this directory, which takes write permission.
    ASSERT_EQ(chmod((root_ / "run").c_str(), 0777), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // A listener of another user where the handset's socket belongs.
        if (setresuid(65534, 65534, 65534) != 0) {
            _exit(3);
        }
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        control::SocketPath(root_).string().copy(address.sun_path, sizeof(address.sun_path) - 1);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            chmod(address.sun_path, 0666) != 0 || listen(fd, 1) != 0) {
            _exit(2);
        }
        // Keeps the listener alive until the parent kills it.
        pause();
        _exit(0);
    }
    std::string error;
    std::unique_ptr<control::Client> client;
    // Waits up to 200 times 10 ms, two seconds, for the child's socket file to appear.
    for (int i = 0; i < 200 && !std::filesystem::exists(control::SocketPath(root_)); ++i) {
        usleep(10000);
    }
    client = control::Client::Connect(root_, &error);
    // The child is ended and reaped before the checks, whatever they find.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(client);
    EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
}

TEST_F(ControlSocketTest, LeftoverSocketFileOfADeadHandsetIsReplaced) {
    control::StopServer();
    // A clean stop removes the socket file, so the leftover has to be made by hand.
    EXPECT_FALSE(std::filesystem::exists(control::SocketPath(root_)));
    {
        // Any existing file at the path makes bind fail with "address in use", so the server must
        // clear it away before it can serve.
        std::ofstream leftover(control::SocketPath(root_));
        leftover << "not a socket";
    }
    Serve();
    ExpectServerAnswers();
}

TEST_F(ControlSocketTest, DeviceRootTooLongForASocketAddressIsStillServed) {
    control::StopServer();
    std::filesystem::path deep = root_;
    // Six directories of 30 letters and a separator each add 186 characters, more than a socket
    // address holds, while each single name stays well within the file system's limit.
    for (int i = 0; i < 6; ++i) {
        deep /= std::string(30, static_cast<char>('a' + i));
    }
    ASSERT_GT(control::SocketPath(deep).string().size(), sizeof(sockaddr_un::sun_path));
    ASSERT_TRUE(handset::device::SetRoot(deep));
    Serve();
    // The socket must exist under its full path, and the client must reach it there too, although
    // neither can put that path into an address directly.
    EXPECT_TRUE(std::filesystem::exists(control::SocketPath(deep)));
    EXPECT_EQ(Ask(deep, {{"op", "find_window"}, {"class", "NoSuchClass"}}),
              (json{{"ok", true}, {"window", nullptr}}));
}

TEST_F(ControlSocketTest, FrontEndOperationsAndTheirErrors) {
    // A handler's plain object gets "ok": true added, while an ErrorReply goes out with "ok":
    // false, as the two exact comparisons show.
    control::SetHandler("echo", [](const json& request) {
        if (!request.contains("text")) {
            return control::ErrorReply("nothing to echo");
        }
        return json{{"text", request["text"]}};
    });
    EXPECT_EQ(Ask(root_, {{"op", "echo"}, {"text", "hi"}}), (json{{"ok", true}, {"text", "hi"}}));
    EXPECT_EQ(Ask(root_, {{"op", "echo"}}), (json{{"ok", false}, {"error", "nothing to echo"}}));

    // A handler that trips over a field of the wrong type answers an error and the
    // server goes on.
    control::SetHandler("strict", [](const json& request) {
        // With "one" for n, get<int> throws; with 1 the reply is 2. The second request shows that
        // the exception did not take the server down.
        return json{{"n", request.at("n").get<int>() + 1}};
    });
    json reply = Ask(root_, {{"op", "strict"}, {"n", "one"}});
    // The wording of this error is left open, since the test's handler does not choose it.
    EXPECT_EQ(reply.value("ok", true), false);
    EXPECT_EQ(Ask(root_, {{"op", "strict"}, {"n", 1}}), (json{{"ok", true}, {"n", 2}}));
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(ControlSocketTest, FindsAndRaisesTheWindowsOfThisProcess) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = PlainProc;
    windowClass.lpszClassName = TEXT("Vantorel");
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    windowClass.lpszClassName = TEXT("Other");
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    HWND main = CreateWindowExW(0, TEXT("Vantorel"), TEXT("SMS: Inbox"), WS_VISIBLE, 0, 20, 176,
                                180, nullptr, nullptr, nullptr, nullptr);
    // Created after `main` so that it is in the foreground, leaving raise_window something to
    // change. The assertion further down checks this starting point.
    HWND other = CreateWindowExW(0, TEXT("Other"), TEXT(""), WS_VISIBLE, 0, 20, 176, 180, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(main && other);
    std::atomic<int> raised{0};
    control::SetRaiseListener([&raised] { ++raised; });
    // Converted to an unsigned number, the form in which the protocol carries window handles.
    const auto handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(main));

    EXPECT_EQ(Ask(root_, {{"op", "find_window"}, {"class", "Vantorel"}}),
              (json{{"ok", true}, {"window", handle}}));
    // The class name matches regardless of case. A text, when given, must match as well: "Drafts"
    // finds nothing although the class exists.
    EXPECT_EQ(Ask(root_, {{"op", "find_window"}, {"class", "vantorel"}, {"text", "SMS: Inbox"}}),
              (json{{"ok", true}, {"window", handle}}));
    EXPECT_EQ(Ask(root_, {{"op", "find_window"}, {"class", "Vantorel"}, {"text", "Drafts"}}),
              (json{{"ok", true}, {"window", nullptr}}));

    ASSERT_EQ(GetForegroundWindow(), other);
    EXPECT_EQ(Ask(root_, {{"op", "raise_window"}, {"window", handle}, {"owned", true}}),
              (json{{"ok", true}}));
    EXPECT_EQ(GetForegroundWindow(), main);
    // The listener runs once for the one successful raise; the searches before it must not trigger
    // it.
    EXPECT_EQ(raised, 1);

    // This process serves the device, so nothing else is asked for what it lacks.
    EXPECT_TRUE(control::ServesDevice());
    control::EnableRemoteWindows();
    EXPECT_EQ(FindWindowW(TEXT("NoSuchClass"), nullptr), nullptr);
    DestroyWindow(other);
    DestroyWindow(main);
}

// Does without the fixture, because here another process must hold the device before this one
// starts its server.
TEST(ControlSocketProcesses, SecondProcessServesOnlyOnceTheFirstHasEnded) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-control-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    {
        ChildProcess first({VT_INSTANCE_HOLDER, root.string(), "0"});
        // Reading the child's lines in order makes sure that it holds the device and has its
        // windows before this process competes for it.
        ASSERT_EQ(first.ReadLine(std::chrono::seconds(10)), "mutex");
        ASSERT_TRUE(first.ReadLine(std::chrono::seconds(10))); // its windows are up

        ASSERT_TRUE(handset::device::SetRoot(root));
        std::string error;
        // Starting succeeds even though the device is taken; the server then waits for its turn,
        // which is why WaitUntilServing has to time out here.
        ASSERT_TRUE(control::StartServer(&error)) << error;
        EXPECT_FALSE(control::WaitUntilServing(std::chrono::milliseconds(700)));
        EXPECT_FALSE(control::ServesDevice());
        // Requests still reach the first process, which has the window.
        json reply = Ask(root, {{"op", "find_window"}, {"class", "Vantorel"}});
        EXPECT_TRUE(reply.value("window", json()).is_number_unsigned()) << reply;
    } // the first process is killed here, as a crash would end it
    // No second StartServer call is needed: the waiting server takes over by itself once the first
    // process is gone.
    EXPECT_TRUE(control::WaitUntilServing(std::chrono::seconds(3)));
    EXPECT_TRUE(control::ServesDevice());
    // The same question now gets a null window, which shows that this process answers: the window
    // belonged to the first one.
    EXPECT_EQ(Ask(root, {{"op", "find_window"}, {"class", "Vantorel"}}),
              (json{{"ok", true}, {"window", nullptr}}));
    control::StopServer();
    EXPECT_FALSE(control::ServesDevice());
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

} // namespace

// A server that closes every connection once it has answered one request, as a server
// closes one that stays idle: the client's next request connects again, and is answered
// once.
TEST_F(ControlSocketTest, ClientConnectsAgainWhenTheServerClosedAnIdleConnection) {
    // Frees the socket path for the listener that this test binds itself.
    control::StopServer();
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    control::SocketPath(root_).string().copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    std::atomic<int> answered{0};
    std::thread server([&] {
        // Three rounds for three requests, one connection each. A request sent twice would use up
        // a round and push the count ahead of n.
        for (int i = 0; i < 3; ++i) {
            int fd = accept(listener, nullptr, nullptr);
            if (fd < 0) {
                return;
            }
            std::string request;
            char c;
            while (recv(fd, &c, 1, 0) == 1 && c != '\n') {
                request += c;
            }
            if (!request.empty()) {
                // The reply carries the running count and the request itself, so the client side
                // can check both how often and what the server received.
                const std::string reply =
                    json{{"ok", true}, {"n", ++answered}, {"echo", json::parse(request)}}.dump() +
                    "\n";
                send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            close(fd);
        }
    });

    std::string error;
    auto client = control::Client::Connect(root_, &error);
    ASSERT_TRUE(client) << error;
    // The listener lives in this very process, so the server's pid is our own.
    EXPECT_EQ(client->ServerPid(), getpid());
    for (int n = 1; n <= 3; ++n) {
        // The second request follows at once and may go out before the close is noticed; the third
        // comes after it. The client has to cope with both.
        if (n == 3) {
            usleep(50000); // the close has certainly arrived: found before sending
        }
        auto reply = client->Send({{"op", "ping"}, {"n", n}}, &error);
        ASSERT_TRUE(reply) << n << ": " << error;
        // The server's count equal to n means that no earlier request was repeated; the echo shows
        // that the reply belongs to this one.
        EXPECT_EQ((*reply)["n"], n);
        EXPECT_EQ((*reply)["echo"]["n"], n);
    }
    client.reset();
    // The thread ends after its third connection, so the count is final when it is checked.
    server.join();
    close(listener);
    EXPECT_EQ(answered, 3) << "a request was sent twice";
}
