// The window module's entry point: the SDL front end of window_front_end.h.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include "handset_window.h"

namespace vantorel {
namespace {

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Runs `probe` with standard error closed to what it prints.
template <typename Probe> auto Quietly(Probe probe) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) {
        dup2(null, STDERR_FILENO);
    }
    auto result = probe();
    if (saved >= 0 && null >= 0) {
        dup2(saved, STDERR_FILENO);
    }
    if (null >= 0) {
        close(null);
    }
    if (saved >= 0) {
        close(saved);
    }
    return result;
}

// Xlib ends the process with exit() when its connection breaks, running the static
// destructors under threads that still run. The handler it calls first is ours: it powers
// the handset off and never returns. SDL loads libX11 itself, so it is found, not linked.
void CatchLostX11Connection() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) {
        return;
    }
    using IoErrorHandler = int (*)(void*);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    if (auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler"))) {
        set([](void*) -> int { HandsetWindowDisplayLost("the X display went away"); });
    }
    dlclose(x11); // SDL still holds it
}

class SdlFrontEnd final : public WindowFrontEnd {
  public:
    // SDL falls back to drawing off screen when it finds no display; nobody would see that
    // window, so only a driver asked for by name may be one of those. What the display
    // libraries print while SDL probes them is theirs, not ours: the answer is our one
    // line.
    bool OpenDisplay(std::string* error) override {
        const bool requested = Set("SDL_VIDEODRIVER");
        if (!requested && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
            *error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
            return false;
        }
        if (!requested) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, Set("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
        }
        if (!Quietly([] { return SDL_Init(SDL_INIT_VIDEO) == 0; })) {
            *error = SDL_GetError();
            return false;
        }
        const std::string driver = SDL_GetCurrentVideoDriver();
        if ((driver == "offscreen" || driver == "dummy") && !requested) {
            SDL_Quit();
            *error = "neither DISPLAY nor WAYLAND_DISPLAY leads to one";
            return false;
        }
        if (driver == "x11") {
            CatchLostX11Connection();
        }
        return true;
    }

    int Run(WindowHost& host, int scale, const std::string& title) override {
        return RunHandsetWindow(host, scale, title);
    }

    void Raise() override { RaiseHandsetWindow(); }

    void CloseDisplay() override { SDL_Quit(); }
};

} // namespace
} // namespace vantorel

extern "C" __attribute__((visibility("default"))) vantorel::WindowFrontEnd*
VantorelWindowFrontEnd() {
    static vantorel::SdlFrontEnd frontEnd;
    return &frontEnd;
}
