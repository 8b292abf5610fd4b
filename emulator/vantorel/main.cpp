// vantorel: runs the program on a handset, in a window or headless from a script.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "app/shell.h"
#include "device_setup.h"
#include "handset/control_socket.h"
#include "handset/controls.h"
#include "handset/device_root.h"
#include "handset/faults.h"
#include "handset/menu_walk.h"
#include "handset_window.h"
#include "key_legend.h"
#include "options.h"
#include "run_script.h"
#include "session.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kCannotRun = 1;

int Fail(int status, const std::string& why) {
    std::fprintf(stderr, "vantorel: %s\n", why.c_str());
    return status;
}

// SDL falls back to drawing off screen when it finds no display; nobody would see that
// window, so only a driver asked for by name may be one of those.
bool OpenDisplay(std::string* error) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    const std::string driver = SDL_GetCurrentVideoDriver();
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(requested && *requested)) {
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

} // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = vantorel::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        return Fail(kUsageError, error + "\n(vantorel --help lists the options)");
    }
    if (options->help) {
        std::fputs(vantorel::Usage().c_str(), stdout);
        return 0;
    }
    // The program finds its controls and soft keys through these at run time only.
    handset::controls::RegisterClasses();
    handset::shell::Install();

    handset::gdi::Surface legend;
    if (!options->headless) {
        if (!OpenDisplay(&error)) {
            return Fail(kCannotRun,
                        "no display to show the handset on (" + error +
                            ")\nwithout one, run it headless: vantorel --headless --script FILE");
        }
        legend = vantorel::KeyLegend(options->scale);
    }

    std::ifstream scriptFile;
    std::istream* script = &std::cin;
    if (options->script && *options->script != "-") {
        scriptFile.open(*options->script);
        if (!scriptFile) {
            return Fail(kUsageError, "cannot read the script " + *options->script);
        }
        script = &scriptFile;
    }

    const std::filesystem::path root = options->device ? std::filesystem::absolute(*options->device)
                                                       : handset::device::DefaultRoot();
    // The default device is a demonstration handset; a named one starts empty.
    if (!vantorel::PrepareDevice(root, !options->device || options->demo, &error)) {
        return Fail(kCannotRun, error);
    }
    if (!vantorel::JoinNetwork(options->network, &error)) {
        std::fprintf(stderr, "vantorel: %s\n", error.c_str());
    }

    vantorel::Session session(root);
    for (const auto& fault : options->faults) {
        if (!handset::faults::AddFromText(fault)) {
            return Fail(kUsageError, "malformed fault \"" + fault + "\" (NAME[:N[:RESULT]])");
        }
    }
    if (!handset::control::StartServer(&error)) {
        return Fail(kCannotRun, "cannot serve the control socket: " + error);
    }
    handset::control::EnableRemoteWindows();
    ServeAutomation(session);
    if (!options->headless) {
        handset::control::SetRaiseListener(vantorel::RaiseHandsetWindow);
    }

    int status;
    if (!session.Start(WinMain, &error)) {
        std::fprintf(stderr, "vantorel: %s\n", error.c_str());
        status = options->headless ? (session.Finish(std::chrono::milliseconds(0)), kUsageError)
                                   : vantorel::RunHandsetWindow(session, options->scale, legend);
    } else if (!session.Running()) {
        status = session.Finish(std::chrono::milliseconds(0)); // a second start ends here
    } else if (options->headless) {
        const std::string name = *options->script == "-" ? "stdin" : *options->script;
        if (vantorel::RunScript(session, *script, name, std::cout, std::cerr)) {
            status = session.FinishAfterInput();
        } else {
            session.Finish(std::chrono::milliseconds(0));
            status = kUsageError;
        }
    } else {
        status = vantorel::RunHandsetWindow(session, options->scale, legend);
    }
    handset::control::StopServer();
    if (!options->headless) {
        SDL_Quit();
    }
    return status;
}
