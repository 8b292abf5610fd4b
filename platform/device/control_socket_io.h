// Socket plumbing shared by the control socket's server and client.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <string>

namespace handset::control {

// An address for a Unix socket at `path`. A path too long for sun_path is reached
// through /proc/self/fd of its directory, which stays open in `directoryFd` until
// Release(). Invalid (ok() false) when even that does not fit or the directory cannot
// be opened.
class SocketAddress {
  public:
    explicit SocketAddress(const std::filesystem::path& path);
    ~SocketAddress();
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    bool ok() const { return length_ != 0; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t length() const { return length_; }

  private:
    sockaddr_un address_{};
    socklen_t length_ = 0;
    int directoryFd_ = -1;
};

// The peer of a connected Unix socket runs as this process's effective user.
bool PeerIsSameUser(int fd);

// Writes all of `data`; false when the peer went away or the send timed out.
bool SendAll(int fd, const std::string& data);

std::string ErrnoText(const char* what);

} // namespace handset::control
