// The control socket's client: one connection, requests and replies in turn. A server
// may close a connection that stays idle; the next request then connects again.
#include <cerrno>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "control_socket_io.h"
#include "handset/control_socket.h"

namespace handset::control {
namespace {

// Splits the milliseconds into whole seconds and a microsecond remainder: 3500 ms gives tv_sec 3
// and tv_usec 500000. The limit holds for each single recv or send, not for a whole exchange, and
// a zero timeout lets the socket block without limit.
void SetTimeouts(int fd, std::chrono::milliseconds timeout) {
    timeval limit{};
    limit.tv_sec = timeout.count() / 1000;
    limit.tv_usec = (timeout.count() % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

bool Disconnected(int error) {
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

} // namespace

std::unique_ptr<Client> Client::Connect(const std::filesystem::path& deviceRoot, std::string* error,
                                        std::chrono::milliseconds timeout) {
    std::unique_ptr<Client> client(new Client(deviceRoot, timeout));
    if (!client->Open(error)) {
        return nullptr;
    }
    return client;
}

// Starts from nothing each time, dropping the old connection first. fd_ is set only after the last
// check passes, so a failed Open leaves it at -1 and the next Send opens again.
bool Client::Open(std::string* error) {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    // Bytes left from the old connection would otherwise be read as the reply to the first request
    // on the new one.
    pending_.clear();
    const std::filesystem::path path = SocketPath(root_);
    SocketAddress address(path);
    if (!address.ok()) {
        *error = path.string() + ": path too long";
        return false;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = ErrnoText("socket");
        return false;
    }
    int result;
    do {
        result = connect(fd, address.get(), address.length());
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Building the message may change errno, so it is saved here and put back for ErrnoText,
        // which reads it.
        const int saved = errno;
        *error = "no handset is running on " + root_.string();
        // ENOENT (no socket file) and ECONNREFUSED (a file nobody listens on) just mean that no
        // handset runs; other errors get their reason appended.
        if (saved != ENOENT && saved != ECONNREFUSED) {
            errno = saved;
            *error += " (" + ErrnoText("connect") + ")";
        }
        close(fd);
        return false;
    }
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (!PeerIsSameUser(fd) || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
        *error = "the handset on " + root_.string() + " belongs to another user";
        close(fd);
        return false;
    }
    serverPid_ = peer.pid;
    SetTimeouts(fd, timeout_);
    fd_ = fd;
    return true;
}

Client::~Client() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

// Changes the open connection at once; through timeout_ it also holds for those Open makes later.
void Client::SetReplyTimeout(std::chrono::milliseconds timeout) {
    timeout_ = timeout;
    if (fd_ >= 0) {
        SetTimeouts(fd_, timeout);
    }
}

// Needs an open fd_, which Send checks first. Unread bytes in pending_ count as a connection still
// in use.
bool Client::ClosedWhileIdle() const {
    if (!pending_.empty()) {
        return false;
    }
    pollfd check{fd_, POLLIN, 0};
    if (poll(&check, 1, 0) <= 0) {
        return false;
    }
    char byte;
    // poll also reports a hang-up as an event, so a read has to tell data from the end. MSG_PEEK
    // leaves the byte in the stream for Try.
    const ssize_t n = recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && Disconnected(errno));
}

// Sends one line and reads up to the newline that ends the reply. ClosedBeforeReply, the one
// outcome Send retries, is returned only when the connection was gone and no byte of a reply had
// come.
Client::Exchange Client::Try(const std::string& line, std::string* reply, std::string* error) {
    if (!SendAll(fd_, line)) {
        const int saved = errno;
        *error = ErrnoText("sending to the handset");
        return Disconnected(saved) ? Exchange::ClosedBeforeReply : Exchange::Failed;
    }
    const size_t before = pending_.size();
    size_t end;
    while ((end = pending_.find('\n')) == std::string::npos) {
        // Checked before each read, so pending_ can pass the limit by at most one chunk.
        if (pending_.size() > kMaxReplyBytes) {
            *error = "the handset's reply is too long";
            return Exchange::Failed;
        }
        char chunk[65536];
        ssize_t n = recv(fd_, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        const bool nothingYet = pending_.size() == before;
        if (n < 0) {
            const int saved = errno;
            *error = saved == EAGAIN || saved == EWOULDBLOCK ? "the handset did not answer in time"
                                                             : ErrnoText("reading from the handset");
            // A timeout is Failed even when nothing was read: the server may still be working on
            // the request, and sending it again could carry it out twice.
            return nothingYet && Disconnected(saved) ? Exchange::ClosedBeforeReply
                                                     : Exchange::Failed;
        }
        if (n == 0) {
            *error = "the handset closed the connection";
            return nothingYet ? Exchange::ClosedBeforeReply : Exchange::Failed;
        }
        pending_.append(chunk, static_cast<size_t>(n));
    }
    *reply = pending_.substr(0, end);
    // What follows the newline stays in pending_ for the next call.
    pending_.erase(0, end + 1);
    return Exchange::Replied;
}

std::optional<nlohmann::json> Client::Send(const nlohmann::json& request, std::string* error) {
    // The dump is compact and escapes newlines inside strings, so the added one is the only
    // newline in the line. Invalid UTF-8 is replaced instead of throwing.
    const std::string line =
        request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if ((fd_ < 0 || ClosedWhileIdle()) && !Open(error)) {
        return std::nullopt;
    }
    std::string text;
    Exchange exchange = Try(line, &text, error);
    // A server closes an idle connection only between requests, so a request that met a
    // closed connection was never carried out: it is safe to send it once more.
    if (exchange == Exchange::ClosedBeforeReply) {
        if (!Open(error)) {
            return std::nullopt;
        }
        exchange = Try(line, &text, error);
    }
    if (exchange != Exchange::Replied) {
        // A reply that comes late must not be taken for the answer to the next request, so the
        // connection goes with the failed exchange.
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        return std::nullopt;
    }
    nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) {
        *error = "the handset's reply is not a JSON object";
        return std::nullopt;
    }
    return reply;
}

} // namespace handset::control
