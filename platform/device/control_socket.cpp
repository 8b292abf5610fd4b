// The control socket's server: one thread that waits for the device's control lock,
// then accepts connections of the same user, each served by a thread of its own, so
// that a request that waits on the handset (a script's "wait") holds up no other.
#include "handset/control_socket.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "control_server.h"
#include "control_socket_io.h"
#include "handset/device_root.h"

namespace handset::control {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLockRetry{100};

// One accepted connection and the thread that serves it. The descriptor is closed only
// once the thread has been joined, so the accepting thread may shut it down at any time.
struct Connection {
    explicit Connection(int fd) : fd(fd) {}
    const int fd;
    std::thread thread;
    std::atomic<bool> finished{false};
    // Guarded by Connections::mutex.
    bool idle = true; // no request begun: may be closed to make room for a new connection
    bool answering = false; // sending its last reply: closed once the reply is out
    bool closing = false;
    Clock::time_point idleSince = Clock::now();
};

struct Connections {
    std::mutex mutex;
    std::vector<std::unique_ptr<Connection>> open;
};

struct ServerState {
    std::mutex mutex;
    std::map<std::string, Handler> handlers;
    std::function<void()> raiseListener;
    std::thread thread;
    int wake[2] = {-1, -1}; // written to by StopServer
    std::atomic<bool> holdsLock{false};
    bool serving = false;
    std::condition_variable servingChanged;
};

ServerState& Server() {
    static ServerState state;
    return state;
}

std::string TakeLine(std::string& buffer, size_t end) {
    std::string line = buffer.substr(0, end);
    buffer.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

nlohmann::json Dispatch(const std::string& line) {
    nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object()) {
        return ErrorReply("malformed request: not a JSON object");
    }
    auto op = request.find("op");
    if (op == request.end() || !op->is_string()) {
        return ErrorReply("malformed request: no \"op\"");
    }
    const std::string name = op->get<std::string>();
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(Server().mutex);
        auto found = Server().handlers.find(name);
        if (found != Server().handlers.end()) {
            handler = found->second;
        }
    }
    if (!handler) {
        return ErrorReply("unknown op \"" + name + "\"");
    }
    nlohmann::json reply;
    try {
        reply = handler(request);
    } catch (const nlohmann::json::exception& e) {
        // A field of the wrong type: the request's fault, not the server's.
        return ErrorReply(std::string("malformed request: ") + e.what());
    }
    if (!reply.is_object()) {
        reply = nlohmann::json::object();
    }
    if (!reply.contains("ok")) {
        reply["ok"] = true;
    }
    return reply;
}

bool Answer(int fd, const nlohmann::json& reply) {
    return SendAll(fd, reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

// Marks the connection as inside a request; false when the accepting thread closes it.
bool SetBusy(Connections& connections, Connection& connection) {
    std::lock_guard lock(connections.mutex);
    connection.idle = false;
    return !connection.closing;
}

// Sends the reply that ends the last request received. The connection counts as idle
// before the reply goes out, so that a client that has read it finds the connection
// already among those that may be closed to make room; one chosen meanwhile is closed
// only after the reply. False when the reply could not be sent or the connection is
// to be closed.
bool AnswerLast(Connections& connections, Connection& connection, const nlohmann::json& reply) {
    {
        std::lock_guard lock(connections.mutex);
        connection.idle = true;
        connection.answering = true;
        connection.idleSince = Clock::now();
    }
    bool sent = Answer(connection.fd, reply);
    std::lock_guard lock(connections.mutex);
    connection.answering = false;
    return sent && !connection.closing;
}

// Answers the requests of one connection until the peer closes it, a request takes
// longer than kRequestTimeout to arrive, the connection stays silent for kIdleTimeout,
// or the server stops.
void ServeConnection(Connections& connections, Connection& connection, int wakeFd) {
    std::string buffer; // bytes of the request not yet complete
    Clock::time_point deadline = Clock::now() + kIdleTimeout;
    for (;;) {
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (wait.count() <= 0) {
            break; // silent too long, or a request that never ended
        }
        pollfd fds[2] = {{connection.fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int ready = poll(fds, 2, static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready <= 0) {
            continue;
        }
        if (fds[1].revents != 0) {
            break;
        }
        char chunk[4096];
        ssize_t n = recv(connection.fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        if (buffer.empty()) {
            if (!SetBusy(connections, connection)) {
                break;
            }
            deadline = Clock::now() + kRequestTimeout;
        }
        buffer.append(chunk, static_cast<size_t>(n));
        size_t end;
        bool answered = true;
        while (answered && (end = buffer.find('\n')) != std::string::npos &&
               end <= kMaxRequestBytes) {
            nlohmann::json reply = Dispatch(TakeLine(buffer, end));
            answered = buffer.empty() ? AnswerLast(connections, connection, reply)
                                      : Answer(connection.fd, reply);
            // What follows the request is the start of the next one.
            deadline = Clock::now() + kRequestTimeout;
        }
        if (!answered) {
            break;
        }
        if (buffer.size() > kMaxRequestBytes) {
            Answer(connection.fd, ErrorReply("request longer than " +
                                             std::to_string(kMaxRequestBytes) + " bytes"));
            break;
        }
        if (buffer.empty()) {
            deadline = Clock::now() + kIdleTimeout;
        }
    }
    shutdown(connection.fd, SHUT_RDWR);
    connection.finished = true;
}

// Joins the threads of connections that have ended and closes them.
void Reap(Connections& connections, bool all) {
    std::vector<std::unique_ptr<Connection>> ended;
    {
        std::lock_guard lock(connections.mutex);
        auto& open = connections.open;
        for (auto it = open.begin(); it != open.end();) {
            if (all || (*it)->finished) {
                ended.push_back(std::move(*it));
                it = open.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& connection : ended) {
        connection->thread.join();
        close(connection->fd);
    }
}

// At the bound, the connection idle for longest is closed to make room: a client that
// keeps its connection open between requests never locks out a second start. False
// when every connection is inside a request.
bool MakeRoom(Connections& connections) {
    std::lock_guard lock(connections.mutex);
    size_t live = 0;
    Connection* oldest = nullptr;
    for (auto& connection : connections.open) {
        if (connection->closing) {
            continue;
        }
        ++live;
        if (connection->idle && (!oldest || connection->idleSince < oldest->idleSince)) {
            oldest = connection.get();
        }
    }
    if (live < kMaxConnections) {
        return true;
    }
    if (oldest == nullptr) {
        return false;
    }
    oldest->closing = true;
    if (!oldest->answering) {
        shutdown(oldest->fd, SHUT_RDWR);
    }
    return true;
}

void Accept(int listenFd, int wakeFd, Connections& connections) {
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    Reap(connections, false);
    if (!PeerIsSameUser(fd) || !MakeRoom(connections)) {
        close(fd);
        return;
    }
    // Replies are sent blocking, but never for longer than a request may take to arrive.
    timeval timeout{};
    timeout.tv_sec = kRequestTimeout.count() / 1000;
    timeout.tv_usec = (kRequestTimeout.count() % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    auto connection = std::make_unique<Connection>(fd);
    Connection& served = *connection;
    std::lock_guard lock(connections.mutex);
    connections.open.push_back(std::move(connection));
    served.thread = std::thread(ServeConnection, std::ref(connections), std::ref(served), wakeFd);
}

void SetServing(bool serving) {
    std::lock_guard<std::mutex> lock(Server().mutex);
    Server().serving = serving;
    Server().servingChanged.notify_all();
}

// False when stopped before the lock was free.
bool TakeControlLock(int lockFd, int wakeFd) {
    while (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        pollfd wake{wakeFd, POLLIN, 0};
        if (poll(&wake, 1, static_cast<int>(kLockRetry.count())) > 0) {
            return false;
        }
    }
    return true;
}

int Listen(const std::filesystem::path& path) {
    SocketAddress address(path);
    if (!address.ok()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // We hold the lock, so a socket file left here is a dead handset's.
    unlink(path.c_str());
    if (bind(fd, address.get(), address.length()) != 0 || chmod(path.c_str(), 0600) != 0 ||
        listen(fd, static_cast<int>(kMaxConnections)) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

void AcceptLoop(int listenFd, int wakeFd) {
    Connections connections;
    for (;;) {
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {listenFd, POLLIN, 0}};
        int ready = poll(fds, 2, -1);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        if (fds[1].revents & POLLIN) {
            Accept(listenFd, wakeFd, connections);
        }
    }
    // The wake pipe stays readable, so every connection's thread sees the stop too.
    Reap(connections, true);
}

void Run(std::filesystem::path root, int wakeFd) {
    const std::filesystem::path lockPath = root / "run" / "control.lock";
    int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) {
        std::fprintf(stderr, "control socket: %s\n", ErrnoText(lockPath.c_str()).c_str());
        return;
    }
    if (!TakeControlLock(lockFd, wakeFd)) {
        close(lockFd);
        return;
    }
    Server().holdsLock = true;
    const std::filesystem::path socketPath = SocketPath(root);
    int listenFd = Listen(socketPath);
    if (listenFd < 0) {
        std::fprintf(stderr, "control socket: %s\n", ErrnoText(socketPath.c_str()).c_str());
    } else {
        SetServing(true);
        AcceptLoop(listenFd, wakeFd);
        SetServing(false);
        close(listenFd);
        unlink(socketPath.c_str());
    }
    Server().holdsLock = false;
    close(lockFd);
}

} // namespace

std::filesystem::path SocketPath(const std::filesystem::path& deviceRoot) {
    return deviceRoot / "run" / "control.sock";
}

nlohmann::json ErrorReply(std::string_view message) {
    return {{"ok", false}, {"error", std::string(message)}};
}

bool StartServer(std::string* error) {
    const std::filesystem::path& root = device::Root();
    if (root.empty()) {
        *error = "no device root";
        return false;
    }
    ServerState& server = Server();
    if (server.thread.joinable()) {
        *error = "the control socket is served already";
        return false;
    }
    AddWindowHandlers();
    if (pipe2(server.wake, O_CLOEXEC) != 0) {
        *error = ErrnoText("pipe");
        return false;
    }
    server.thread = std::thread(Run, root, server.wake[0]);
    return true;
}

void StopServer() {
    ServerState& server = Server();
    if (!server.thread.joinable()) {
        return;
    }
    char byte = 0;
    while (write(server.wake[1], &byte, 1) < 0 && errno == EINTR) {
    }
    server.thread.join();
    close(server.wake[0]);
    close(server.wake[1]);
    server.wake[0] = server.wake[1] = -1;
}

bool ServesDevice() {
    return Server().holdsLock;
}

bool WaitUntilServing(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(Server().mutex);
    return Server().servingChanged.wait_for(lock, bound, [] { return Server().serving; });
}

void SetHandler(const std::string& op, Handler handler) {
    std::lock_guard<std::mutex> lock(Server().mutex);
    Server().handlers[op] = std::move(handler);
}

void SetRaiseListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(Server().mutex);
    Server().raiseListener = std::move(listener);
}

void NotifyRaised() {
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> lock(Server().mutex);
        listener = Server().raiseListener;
    }
    if (listener) {
        listener();
    }
}

} // namespace handset::control
