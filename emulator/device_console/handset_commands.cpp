// key, type, menu, dump, screenshot, wait, clock, script: the automation commands, run by
// the handset running on the device, each waiting until the handset is idle.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "commands.h"
#include "inputs.h"
#include "script.h"

namespace {

// A line the handset can run as it stands: a screenshot's file is named from where the
// console runs, so it goes over as an absolute path.
std::string ForHandset(const std::string& line, const vantorel::Command& command) {
    // get_if gives null for every other kind of command, and those lines go over unchanged.
    if (const auto* shot = std::get_if<vantorel::ScreenshotCommand>(&command)) {
        return "screenshot " + std::filesystem::absolute(shot->file).string();
    }
    return line;
}

// kDone; kFailed when the handset could not be asked; kBadUsage when it could not carry
// the command out (as a script line that fails).
int RunOnHandset(handset::control::Client& client, const std::string& line,
                 const vantorel::Command& command, std::string* output, std::string* error) {
    std::chrono::milliseconds timeout = handset::control::kReplyTimeout;
    if (const auto* wait = std::get_if<vantorel::WaitCommand>(&command)) {
        timeout += wait->duration;
    }
    client.SetReplyTimeout(timeout);
    auto reply = client.Send({{"op", "run"}, {"command", ForHandset(line, command)}}, error);
    if (!reply) {
        return kFailed;
    }
    if (reply->value("ok", false) != true) {
        *error = reply->value("error", "the handset did not carry it out");
        return kBadUsage;
    }
    *output = reply->value("output", "");
    return kDone;
}

// One automation command given on the console's line.
int RunCommand(const std::string& line, Console& console) {
    vantorel::ParsedLine parsed = vantorel::ParseLine(line);
    if (!parsed.error.empty()) {
        console.error = parsed.error;
        return kBadUsage;
    }
    auto client = console.Handset();
    if (!client) {
        return kFailed;
    }
    std::string output;
    const int status = RunOnHandset(*client, line, *parsed.command, &output, &console.error);
    if (status == kDone) {
        *console.out << output << std::flush;
    }
    return status;
}

// A screenshot on standard output: the handset writes it into a directory of ours.
int ScreenshotToOutput(Console& console) {
    // A PNG's bytes on a terminal are no picture and can upset it.
    if (isatty(STDOUT_FILENO)) {
        console.error = "screenshot -: standard output is a terminal; send it to a file or a "
                        "program (screenshot - > screen.png)";
        return kBadUsage;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantorel-shot-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        console.error = "cannot make a temporary directory for the screenshot in " +
                        std::filesystem::temp_directory_path().string() + ": " +
                        std::strerror(errno);
        return kFailed;
    }
    const std::filesystem::path dir = pattern;
    const std::filesystem::path file = dir / "screen.png";
    int status = RunCommand("screenshot " + file.string(), console);
    if (status == kDone) {
        std::ifstream in(file, std::ios::binary);
        *console.out << in.rdbuf() << std::flush;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return status;
}

// The lines of a script in turn, stopping at the first that fails: "FILE:LINE: why".
int RunScript(const std::string& name, Console& console) {
    vantorel::cli::InputLines lines;
    if (!lines.Open(name, &console.error)) {
        return kFailed;
    }
    auto client = console.Handset();
    if (!client) {
        return kFailed;
    }
    std::string line;
    while (lines.Next(&line, &console.error)) {
        const int number = lines.Number();
        vantorel::ParsedLine parsed = vantorel::ParseLine(line);
        std::string output, why = parsed.error;
        const auto* shot =
            parsed.command ? std::get_if<vantorel::ScreenshotCommand>(&*parsed.command) : nullptr;
        if (shot && shot->file == "-") {
            why = "screenshot - (standard output) is a command of its own, not a script line";
        }
        if (why.empty() && parsed.command &&
            RunOnHandset(*client, line, *parsed.command, &output, &why) == kDone) {
            *console.out << output << std::flush;
        }
        if (!why.empty()) {
            console.error =
                vantorel::cli::InputLabel(name) + ":" + std::to_string(number) + ": " + why;
            return kBadUsage;
        }
    }
    return console.error.empty() ? kDone : kFailed;
}

} // namespace

// Each subcommand rebuilds its arguments into one line of the script language and hands it to
// RunCommand, so ParseLine checks ranges and key names for both the console and scripts.
void AddHandsetCommands(vantorel::cli::CommandLine& line, Console& console) {
    CLI::App& app = line.App();
    struct Args {
        std::string first;
        std::optional<std::string> count;
    };
    // One Args serves all the subcommands: main requires exactly one of them, so only that one's
    // arguments are written. The lambdas share ownership because they run after this function has
    // returned.
    auto args = std::make_shared<Args>();

    CLI::App* key = app.add_subcommand("key", "press and release a key COUNT times (default 1)");
    key->add_option("NAME", args->first, "UP DOWN LEFT RIGHT ACTION BACK SOFT1 SOFT2 0-9 * #")
        ->required();
    key->add_option("COUNT", args->count, "1 to 1000");
    line.OnRun(key, [args, &console] {
        // The count is left out when not given, so "key UP" leaves the default to the parser,
        // while "key UP 3" passes it on.
        return RunCommand("key " + args->first + (args->count ? " " + *args->count : ""), console);
    });

    CLI::App* type = app.add_subcommand("type", "type TEXT into the focused field");
    type->add_option("TEXT", args->first, "the text (quote it)")->required();
    line.OnRun(type, [args, &console] { return RunCommand("type " + args->first, console); });

    CLI::App* menu = app.add_subcommand(
        "menu", "press the soft key SOFTKEY and walk its popup to the item, as a person would");
    menu->add_option("PATH", args->first, "SOFTKEY/ITEM[/ITEM...]")->required();
    line.OnRun(menu, [args, &console] { return RunCommand("menu " + args->first, console); });

    CLI::App* dump = app.add_subcommand("dump", "print the UI dump: one JSON object on one line");
    line.OnRun(dump, [&console] { return RunCommand("dump", console); });

    CLI::App* screenshot =
        app.add_subcommand("screenshot", "save the screen (176 x 220) as a PNG file");
    screenshot->add_option("FILE", args->first, "the PNG file; - writes it on standard output")
        ->required();
    line.OnRun(screenshot, [args, &console] {
        // The dash is handled here and goes no further; RunCommand would take it for a file name.
        return args->first == "-" ? ScreenshotToOutput(console)
                                  : RunCommand("screenshot " + args->first, console);
    });

    CLI::App* wait = app.add_subcommand("wait", "let the handset run for MS milliseconds");
    wait->add_option("MS", args->first, "0 to 600000")->required();
    line.OnRun(wait, [args, &console] { return RunCommand("wait " + args->first, console); });

    CLI::App* clock = app.add_subcommand("clock", "set the device clock");
    // The time is checked while the line is parsed, so a malformed one is refused before the
    // command runs.
    clock->add_option("TIME", args->first, "YYYY-MM-DDTHH:MM:SS[.fff]Z")
        ->required()
        ->check(vantorel::cli::UtcTime());
    line.OnRun(clock, [args, &console] { return RunCommand("clock " + args->first, console); });

    CLI::App* script = app.add_subcommand(
        "script", "run the automation commands of FILE (the --script language of vantorel), "
                  "stopping at the first that fails");
    script->add_option("FILE", args->first, "the script; - reads standard input")
        ->required()
        ->check(vantorel::cli::InputFile());
    line.OnRun(script, [args, &console] { return RunScript(args->first, console); });
}
