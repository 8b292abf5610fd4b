/*
 * Builds Unix socket addresses, checks which user is at the other end and sends whole strings, for
 * both ends of the control socket. Failures show in return values or ok(), and ErrnoText words the
 * current errno, so it has to run before another call changes that.
 */
#include "control_socket_io.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace handset::control {

SocketAddress::SocketAddress(const std::filesystem::path& path) {
    address_.sun_family = AF_UNIX;
    std::string text = path.string();
    // The terminator needs a byte too: where sun_path holds 108 bytes, a path of 107 fits and one
    // of 108 takes the route through the directory.
    if (text.size() >= sizeof(address_.sun_path)) {
        directoryFd_ = open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (directoryFd_ < 0) {
            return;
        }
        text = "/proc/self/fd/" + std::to_string(directoryFd_) + "/" + path.filename().string();
        if (text.size() >= sizeof(address_.sun_path)) {
            return;
        }
    }
    std::memcpy(address_.sun_path, text.c_str(), text.size() + 1);
    length_ = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text.size() + 1);
}

SocketAddress::~SocketAddress() {
    if (directoryFd_ >= 0) {
        close(directoryFd_);
    }
}

bool PeerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof(credentials)) {
        return false;
    }
    return credentials.uid == geteuid();
}

bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a vanished peer an EPIPE error instead of a SIGPIPE that would end
        // the process. send may take only part of the data, hence the loop.
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace handset::control
