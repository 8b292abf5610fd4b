#include "stop_signals.h"

#include <pthread.h>

namespace vantorel {

StopSignals::StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
}

StopSignals::~StopSignals() {
    if (thread_.joinable()) {
        ending_ = true;
        // The watcher takes this one itself and sees that it is to end.
        pthread_kill(thread_.native_handle(), SIGTERM);
        thread_.join();
    }
}

void StopSignals::Watch(std::function<void()> stop) {
    thread_ = std::thread([this, stop = std::move(stop)] {
        int signal = 0;
        if (sigwait(&set_, &signal) == 0 && !ending_) {
            stop();
        }
    });
}

} // namespace vantorel
