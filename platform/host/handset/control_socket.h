// The control socket of a running handset: run/control.sock on its device root.
//
// Other processes of the same user (a second start, the device console) connect, send
// requests and read replies, one JSON object a line each way:
//
//   {"op": "find_window", "class": "Vantorel", "text": null}
//       -> {"ok": true, "window": 65540}        ("window": null when there is none)
//   {"op": "raise_window", "window": 65540, "owned": true}
//       -> {"ok": true}                         brings it (and its owned dialogs) forward
//
// Front-ends add their own operations with SetHandler. A failed request answers
// {"ok": false, "error": "..."}. A request line is at most kMaxRequestBytes; a longer
// one is answered with an error and the connection is closed, as is a connection whose
// request has begun but not ended within kRequestTimeout. Between requests a
// connection stays open until the client closes it or stays silent for kIdleTimeout.
// Each connection is served on its own: a request that waits (a "run" of a script's
// "wait") holds up no other connection. At most kMaxConnections are open; a new one
// beyond that closes the one idle for longest, or is closed itself when every one is
// inside a request. Connections from another user are closed unanswered.
//
// One process serves a device at a time: the server holds run/control.lock while it
// serves, so a second handset process on the device starts serving only once the first
// has ended (or died).
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace handset::control {

inline constexpr size_t kMaxRequestBytes = 64 * 1024;
inline constexpr size_t kMaxReplyBytes = 16 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kRequestTimeout{5000};
inline constexpr std::chrono::minutes kIdleTimeout{5};
inline constexpr size_t kMaxConnections = 16;
inline constexpr std::chrono::milliseconds kReplyTimeout{30000};

std::filesystem::path SocketPath(const std::filesystem::path& deviceRoot);

// A handler gets the whole request object and answers the reply's fields; the server
// adds "ok": true unless the handler answered ErrorReply. A handler runs on the thread
// of the connection that sent the request, so requests of different connections run
// at the same time: handlers must be safe to call from several threads.
using Handler = std::function<nlohmann::json(const nlohmann::json& request)>;
nlohmann::json ErrorReply(std::string_view message);

// Serves the current device root (handset::device::Root()) from a thread of its own,
// waiting for the device's control lock first. False (with `error`) when there is no
// device root or the thread is running already.
bool StartServer(std::string* error);
// Stops serving, removes the socket and releases the lock.
void StopServer();
// This process holds the device's control lock: no other process serves it.
bool ServesDevice();
// Waits until the socket accepts connections; false when `bound` passed first.
bool WaitUntilServing(std::chrono::milliseconds bound);

// Adds or replaces the handler of an operation ("find_window" and "raise_window" are
// built in).
void SetHandler(const std::string& op, Handler handler);
// Called after raise_window has raised a window (the emulator brings its own window
// forward too). Runs on the thread of the connection that asked.
void SetRaiseListener(std::function<void()> listener);

// Lets FindWindowW and SetForegroundWindow reach the top-level windows of the process
// that serves this device, when that is another process (handset/remote_windows.h).
void EnableRemoteWindows();

// One connection to the handset that serves a device. A connection that a server closed
// while it was idle is made again before the next request.
class Client {
  public:
    // Absent (with `error`) when no handset serves the device or it is another user's.
    // Each reply must arrive within `timeout`.
    static std::unique_ptr<Client> Connect(const std::filesystem::path& deviceRoot,
                                           std::string* error,
                                           std::chrono::milliseconds timeout = kReplyTimeout);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Sends one request and reads its reply. Absent (with `error`) when the connection
    // broke, timed out or the reply is not a JSON object. A reply with "ok": false is
    // still a reply.
    std::optional<nlohmann::json> Send(const nlohmann::json& request, std::string* error);

    // How long the replies that follow may take (a request that lets the handset run).
    void SetReplyTimeout(std::chrono::milliseconds timeout);

    // The process that serves the device.
    int ServerPid() const { return serverPid_; }

  private:
    Client(std::filesystem::path root, std::chrono::milliseconds timeout)
        : root_(std::move(root)), timeout_(timeout) {}
    bool Open(std::string* error);
    // The server closed the connection while no request was under way.
    bool ClosedWhileIdle() const;
    enum class Exchange { Replied, ClosedBeforeReply, Failed };
    Exchange Try(const std::string& line, std::string* reply, std::string* error);

    std::filesystem::path root_;
    std::chrono::milliseconds timeout_;
    int fd_ = -1;
    int serverPid_ = 0;
    std::string pending_; // bytes read past the last reply
};

} // namespace handset::control
