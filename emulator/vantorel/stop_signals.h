// SIGTERM and SIGINT for a handset that runs until it is stopped: taken by one thread of
// their own, so that stopping goes through the same orderly path as power-off.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace vantorel {

class StopSignals {
  public:
    // Blocks both signals in the calling thread and every thread it starts from now on:
    // construct it before any other thread exists.
    StopSignals();
    // Ends the watching thread; a signal that comes later stays blocked.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Calls `stop` once, on the watching thread, at the first of the two signals.
    void Watch(std::function<void()> stop);

  private:
    sigset_t set_;
    std::atomic<bool> ending_{false};
    std::thread thread_;
};

} // namespace vantorel
