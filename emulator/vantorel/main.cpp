// vantorel: runs the program on a handset, in a window or headless from a script.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

#include "app/shell.h"
#include "device_setup.h"
#include "handset/control_socket.h"
#include "handset/controls.h"
#include "handset/device_root.h"
#include "handset/faults.h"
#include "handset/menu_walk.h"
#include "handset_window.h"
#include "inputs.h"
#include "options.h"
#include "run_script.h"
#include "session.h"

namespace {

using vantorel::cli::kBadUsage;
using vantorel::cli::kFailed;

int Fail(int status, const std::string& why) {
    std::fprintf(stderr, "vantorel: %s\n", why.c_str());
    return status;
}

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// SDL falls back to drawing off screen when it finds no display; nobody would see that
// window, so only a driver asked for by name may be one of those. What the display
// libraries print while SDL probes them is theirs, not ours: standard error is closed
// to them meanwhile, and the answer is our one line.
bool OpenDisplay(std::string* error) {
    const bool requested = Set("SDL_VIDEODRIVER");
    if (!requested && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
        *error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    if (!requested) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, Set("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
    }
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) {
        dup2(null, STDERR_FILENO);
    }
    const bool initialised = SDL_Init(SDL_INIT_VIDEO) == 0;
    if (saved >= 0 && null >= 0) {
        dup2(saved, STDERR_FILENO);
    }
    if (null >= 0) {
        close(null);
    }
    if (saved >= 0) {
        close(saved);
    }
    if (!initialised) {
        *error = SDL_GetError();
        return false;
    }
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && !requested) {
        SDL_Quit();
        *error = "neither DISPLAY nor WAYLAND_DISPLAY leads to one";
        return false;
    }
    return true;
}

// Other processes of the user drive a running handset with the automation commands.
void ServeAutomation(vantorel::Session& session) {
    handset::control::SetHandler("run", [&session](const nlohmann::json& request) {
        auto command = request.find("command");
        if (command == request.end() || !command->is_string()) {
            return handset::control::ErrorReply("\"command\" must be a script line");
        }
        std::string output, error;
        if (!session.RunLine(command->get<std::string>(), &output, &error)) {
            return handset::control::ErrorReply(error);
        }
        return nlohmann::json{{"output", output}};
    });
}

// The handset already running on the device, as a person would name it.
std::string RunningHandset(const std::filesystem::path& root) {
    std::string error;
    auto client = handset::control::Client::Connect(root, &error);
    std::string pid = client ? " (pid " + std::to_string(client->ServerPid()) + ")" : "";
    return "a handset runs on " + root.string() + " already" + pid;
}

bool HandsetRuns(const std::filesystem::path& root) {
    std::string error;
    return handset::control::Client::Connect(root, &error) != nullptr;
}

} // namespace

int main(int argc, char** argv) {
    vantorel::Options options;
    if (auto status = vantorel::ParseOptions(std::vector<std::string>(argv + 1, argv + argc),
                                             &options, std::cout, std::cerr)) {
        return *status;
    }
    const std::filesystem::path root = options.device ? std::filesystem::absolute(*options.device)
                                                      : handset::device::DefaultRoot();
    if (options.verbose) {
        std::fprintf(stderr, "vantorel: device %s\nvantorel: control socket %s\n", root.c_str(),
                     handset::control::SocketPath(root).c_str());
    }
    const std::string drive = "drive it with: vantorel-device" +
                              (options.device ? " --device " + root.string() : std::string()) +
                              " script FILE|-";
    if (options.headless && HandsetRuns(root)) {
        return Fail(kFailed, RunningHandset(root) + "; " + drive);
    }

    std::string error;
    if (!options.headless && !OpenDisplay(&error)) {
        return Fail(kFailed, "no display to show the handset on (" + error +
                                 "); without one, run it headless: vantorel --headless --script "
                                 "FILE");
    }
    // The program finds its controls and soft keys through these at run time only.
    handset::controls::RegisterClasses();
    handset::shell::Install();

    std::ifstream scriptFile;
    std::istream* script = &std::cin;
    if (options.script && *options.script != "-") {
        scriptFile.open(*options.script);
        if (!scriptFile) {
            return Fail(kBadUsage, "cannot read the script " + *options.script);
        }
        script = &scriptFile;
    }

    // The default device is a demonstration handset; a named one starts empty.
    if (!vantorel::PrepareDevice(root, !options.device || options.demo, &error)) {
        return Fail(kFailed, error);
    }

    vantorel::Session session(root);
    for (const auto& fault : options.faults) {
        handset::faults::AddFromText(fault); // checked while parsing
    }
    if (!handset::control::StartServer(&error)) {
        return Fail(kFailed, "cannot serve the control socket: " + error);
    }
    handset::control::EnableRemoteWindows();
    ServeAutomation(session);
    if (!options.headless) {
        handset::control::SetRaiseListener(vantorel::RaiseHandsetWindow);
    }

    int status;
    if (!session.Start(WinMain, &error)) {
        std::fprintf(stderr, "vantorel: %s\n", error.c_str());
        status = options.headless ? (session.Finish(std::chrono::milliseconds(0)), kBadUsage)
                                  : vantorel::RunHandsetWindow(session, options.scale, root);
    } else if (!session.Running()) {
        // The program ended while starting: on its own, or as a second start that found
        // the handset another process runs here (which then serves the device).
        status = session.Finish(std::chrono::milliseconds(0));
        if (!handset::control::ServesDevice() && HandsetRuns(root)) {
            if (options.headless) {
                status = Fail(kFailed, RunningHandset(root) + "; " + drive);
            } else {
                std::fprintf(stderr, "vantorel: %s: its window was brought to the front\n",
                             RunningHandset(root).c_str());
            }
        }
    } else if (options.headless) {
        const std::string name = vantorel::cli::InputLabel(*options.script);
        if (vantorel::RunScript(session, *script, name, std::cout, std::cerr)) {
            status = session.FinishAfterInput();
        } else {
            session.Finish(std::chrono::milliseconds(0));
            status = kBadUsage;
        }
    } else {
        status = vantorel::RunHandsetWindow(session, options.scale, root);
    }
    handset::control::StopServer();
    if (!options.headless) {
        SDL_Quit();
    }
    return status;
}
