/*
 * Sends and receives the datagrams that make SIM Managers look at the change log. Writers find
 * their targets by listing the run directory, and a listener builds its own name from its pid, so
 * both sides depend on the same prefix and suffix. Errors are passed over, because a listener also
 * polls.
 */
#include "wakeup.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace handset::sim {
namespace {

constexpr std::string_view kPrefix = "sim-";
constexpr std::string_view kSuffix = ".sock";

bool MakeAddress(const std::filesystem::path& path, sockaddr_un* address) {
    const std::string& text = path.native();
    // The zero byte has to fit as well: of the 108 bytes Linux offers, a path may use 107.
    if (text.size() >= sizeof address->sun_path) {
        return false;
    }
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, text.c_str(), text.size() + 1);
    return true;
}

// At least one character must stand between prefix and suffix, so "sim-.sock" does not count.
bool IsListenerName(const std::string& name) {
    return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
           name.ends_with(kSuffix);
}

} // namespace

void WakeSimManagers(const std::filesystem::path& deviceRoot) {
    std::error_code ec;
    std::filesystem::directory_iterator it(deviceRoot / "run", ec);
    if (ec) {
        return;
    }
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        sockaddr_un address;
        if (!IsListenerName(entry.path().filename().string()) ||
            !MakeAddress(entry.path(), &address)) {
            continue;
        }
        const char wake = 0;
        // Does not wait for a listener whose queue is full; that one has a wake-up pending anyway.
        if (sendto(fd, &wake, 1, MSG_DONTWAIT | MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 &&
            errno == ECONNREFUSED) {
            // Nobody is bound there any more: its process has ended.
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
    close(fd);
}

WakeListener::WakeListener(const std::filesystem::path& deviceRoot)
    : path_(deviceRoot / "run" /
            (std::string(kPrefix) + std::to_string(getpid()) + std::string(kSuffix))) {
    sockaddr_un address;
    if (!MakeAddress(path_, &address)) {
        return;
    }
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        return;
    }
    // A socket of this name was left by an ended process that had this pid.
    unlink(path_.c_str());
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

WakeListener::~WakeListener() {
    // fd_ is set only while the socket is bound, so a listener that failed to bind removes no
    // file.
    if (fd_ >= 0) {
        close(fd_);
        unlink(path_.c_str());
    }
}

void WakeListener::Drain() {
    char buffer[16];
    // An empty datagram makes recv return 0, so only a negative result ends the loop.
    while (fd_ >= 0 && recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
    }
}

} // namespace handset::sim
