/*
 * Hands out one process-wide mutex, constructed thread-safely on first call.
 */
#include "control_state.h"

namespace handset::controls {

std::mutex& StateMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace handset::controls
