// vantorel: runs the program on a handset, in a window or headless from a script.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "common/shell.h"
#include "device_setup.h"
#include "handset/control_socket.h"
#include "handset/controls.h"
#include "handset/database_file.h"
#include "handset/device_root.h"
#include "handset/faults.h"
#include "handset/menu_walk.h"
#include "handset/network.h"
#include "handset/phone.h"
#include "inputs.h"
#include "options.h"
#include "run_script.h"
#include "session.h"
#include "stop_signals.h"
#include "window_host.h"
#include "window_loader.h"

namespace {

using vantorel::cli::kBadUsage;
using vantorel::cli::kFailed;

int Fail(int status, const std::string& why) {
    std::fprintf(stderr, "vantorel: %s\n", why.c_str());
    return status;
}

// Other processes of the user drive a running handset with the automation commands, ask
// how it runs, and power it off.
void ServeAutomation(vantorel::Session& session, bool window, const std::atomic<bool>& ready) {
    handset::control::SetHandler("status", [window, &ready](const nlohmann::json&) {
        return nlohmann::json{{"pid", getpid()},
                              {"mode", window ? "window" : "headless"},
                              {"ready", ready.load()},
                              {"own_number", handset::network::OwnNumber()}};
    });
    handset::control::SetHandler("power_off", [&session](const nlohmann::json&) {
        session.PowerOff();
        return nlohmann::json::object();
    });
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
    // The handset may have gone by the time this connects; the message then leaves out the pid.
    std::string pid = client ? " (pid " + std::to_string(client->ServerPid()) + ")" : "";
    return "a handset runs on " + root.string() + " already" + pid;
}

// A handset counts as running when something answers on the device's control socket; the
// connection is dropped at once.
bool HandsetRuns(const std::filesystem::path& root) {
    std::string error;
    return handset::control::Client::Connect(root, &error) != nullptr;
}

} // namespace

int main(int argc, char** argv) {
    handset::StopCountingDatabaseMemory();
    vantorel::Options options;
    if (auto status = vantorel::ParseOptions(std::vector<std::string>(argv + 1, argv + argc),
                                             &options, std::cout, std::cerr)) {
        return *status;
    }
    // A handset that stays up ends on these as on power-off; the threads started from
    // here on leave them to the one that watches for them.
    std::unique_ptr<vantorel::StopSignals> stopSignals;
    const bool staysUp = options.headless && !options.script;
    if (staysUp) {
        stopSignals = std::make_unique<vantorel::StopSignals>();
    }
    const std::filesystem::path root = options.device ? std::filesystem::absolute(*options.device)
                                                      : handset::device::DefaultRoot();
    if (options.verbose) {
        std::fprintf(stderr, "vantorel: device %s\nvantorel: control socket %s\n", root.c_str(),
                     handset::control::SocketPath(root).c_str());
    }
    const std::string console =
        "vantorel-device" + (options.device ? " --device " + root.string() : std::string());
    const std::string drive = "drive it with: " + console + " script FILE|-";
    if (options.headless && HandsetRuns(root)) {
        return Fail(kFailed, RunningHandset(root) + "; " + drive);
    }

    std::string error;
    // SDL and the libraries it brings are loaded only for a window.
    vantorel::WindowFrontEnd* window = nullptr;
    if (!options.headless) {
        const std::string headless = "run it headless: vantorel --headless";
        window = vantorel::LoadWindowFrontEnd(vantorel::WindowModulePath(), &error);
        if (!window) {
            return Fail(kFailed, "cannot load the window (" + error + "); without it, " + headless);
        }
        if (!window->OpenDisplay(&error)) {
            return Fail(kFailed, "no display to show the handset on (" + error +
                                     "); without one, " + headless);
        }
    }
    // The program finds its controls and soft keys through these at run time only.
    handset::controls::RegisterClasses();
    handset::shell::Install();

    vantorel::cli::InputLines script;
    if (options.script && !script.Open(*options.script, &error)) {
        return Fail(kBadUsage, "cannot read the script: " + error);
    }

    // The default device is a demonstration handset; a named one starts empty.
    if (!vantorel::PrepareDevice(root, !options.device || options.demo, &error)) {
        return Fail(kFailed, error);
    }
    if (!vantorel::JoinNetwork(options.network, &error)) {
        std::fprintf(stderr, "vantorel: %s\n", error.c_str());
    }
    // A device bound to a phone sends and receives through it while the handset runs.
    struct StopsLine {
        std::shared_ptr<handset::phone::PhoneLine> line = handset::phone::StartLine();
        ~StopsLine() { handset::phone::StopLine(line); }
    } phoneLine;

    vantorel::Session session(root);
    for (const auto& fault : options.faults) {
        handset::faults::AddFromText(fault); // checked while parsing
    }
    if (!handset::control::StartServer(&error)) {
        return Fail(kFailed, "cannot serve the control socket: " + error);
    }
    handset::control::EnableRemoteWindows();
    std::atomic<bool> ready{false};
    ServeAutomation(session, window != nullptr, ready);
    vantorel::SessionWindowHost host(session);
    const std::string title = vantorel::WindowTitle(root);
    if (window) {
        handset::control::SetRaiseListener([window] { window->Raise(); });
    }

    int status;
    if (!session.Start(WinMain, &error)) {
        std::fprintf(stderr, "vantorel: %s\n", error.c_str());
        status = options.headless ? (session.Finish(std::chrono::milliseconds(0)), kBadUsage)
                                  : window->Run(host, options.scale, title);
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
    } else if (staysUp) {
        ready = true;
        stopSignals->Watch([&session] { session.PowerOff(); });
        std::printf("vantorel: ready on %s (pid %d); stop it with: %s power-off\n", root.c_str(),
                    static_cast<int>(getpid()), console.c_str());
        std::fflush(stdout);
        session.WaitUntilEndedOrOff();
        status = session.Finish(handset::Driver::kIdleBound);
    } else if (options.headless) {
        ready = true;
        const std::string name = vantorel::cli::InputLabel(*options.script);
        if (vantorel::RunScript(session, script, name, std::cout, std::cerr)) {
            status = session.FinishAfterInput();
        } else {
            session.Finish(std::chrono::milliseconds(0));
            status = kBadUsage;
        }
    } else {
        ready = true;
        status = window->Run(host, options.scale, title);
    }
    // A signal from now on finds no session to stop.
    stopSignals.reset();
    handset::control::StopServer();
    if (window) {
        window->CloseDisplay();
    }
    return status;
}
