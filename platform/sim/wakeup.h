// How a change of the card reaches the SIM Managers of the device at once: each one
// listens on a datagram socket run/sim-PID.sock, and every writer sends an empty
// datagram to each after its commit. The datagram only wakes the listener, which reads
// the change log itself; a lost one costs a little delay, never a change.
#pragma once

#include <filesystem>

namespace handset::sim {

// Wakes every SIM Manager listening on the device. Sockets left by ended processes are
// removed on the way.
void WakeSimManagers(const std::filesystem::path& deviceRoot);

// This process's listening socket.
class WakeListener {
  public:
    // Absent socket (fd() < 0) when it cannot be made (a device path too long for a
    // socket address, for one); the listener then relies on its poll interval.
    explicit WakeListener(const std::filesystem::path& deviceRoot);
    ~WakeListener();
    WakeListener(const WakeListener&) = delete;
    WakeListener& operator=(const WakeListener&) = delete;

    int fd() const { return fd_; }
    // Reads every pending datagram.
    void Drain();

  private:
    int fd_ = -1;
    std::filesystem::path path_;
};

} // namespace handset::sim
