// The control socket's client: one connection, requests and replies in turn.
#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

#include "control_socket_io.h"
#include "handset/control_socket.h"

namespace handset::control {

std::unique_ptr<Client> Client::Connect(const std::filesystem::path& deviceRoot, std::string* error,
                                        std::chrono::milliseconds timeout) {
    const std::filesystem::path path = SocketPath(deviceRoot);
    SocketAddress address(path);
    if (!address.ok()) {
        *error = path.string() + ": path too long";
        return nullptr;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = ErrnoText("socket");
        return nullptr;
    }
    int result;
    do {
        result = connect(fd, address.get(), address.length());
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        *error = "no handset runs on " + deviceRoot.string() + " (" + ErrnoText("connect") + ")";
        close(fd);
        return nullptr;
    }
    if (!PeerIsSameUser(fd)) {
        *error = "the handset on " + deviceRoot.string() + " belongs to another user";
        close(fd);
        return nullptr;
    }
    timeval limit{};
    limit.tv_sec = timeout.count() / 1000;
    limit.tv_usec = (timeout.count() % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    return std::unique_ptr<Client>(new Client(fd));
}

Client::~Client() {
    close(fd_);
}

std::optional<nlohmann::json> Client::Send(const nlohmann::json& request, std::string* error) {
    if (!SendAll(fd_,
                 request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n")) {
        *error = ErrnoText("sending to the handset");
        return std::nullopt;
    }
    size_t end;
    while ((end = pending_.find('\n')) == std::string::npos) {
        if (pending_.size() > kMaxReplyBytes) {
            *error = "the handset's reply is too long";
            return std::nullopt;
        }
        char chunk[65536];
        ssize_t n = recv(fd_, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            *error = errno == EAGAIN || errno == EWOULDBLOCK
                         ? "the handset did not answer in time"
                         : ErrnoText("reading from the handset");
            return std::nullopt;
        }
        if (n == 0) {
            *error = "the handset closed the connection";
            return std::nullopt;
        }
        pending_.append(chunk, static_cast<size_t>(n));
    }
    nlohmann::json reply = nlohmann::json::parse(pending_.substr(0, end), nullptr, false);
    pending_.erase(0, end + 1);
    if (reply.is_discarded() || !reply.is_object()) {
        *error = "the handset's reply is not a JSON object";
        return std::nullopt;
    }
    return reply;
}

} // namespace handset::control
