// The console's commands. Each command file declares its commands and their options on
// the command line (AddXCommands) and attaches what each does; a command touches the
// device only once the whole line has parsed, and a failure is one line in
// Console::error with the status kFailed.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "command_line.h"
#include "handset/contacts_store.h"
#include "handset/control_socket.h"
#include "handset/message_store.h"
#include "handset/sim_card.h"

using vantorel::cli::kBadUsage;
using vantorel::cli::kDone;
using vantorel::cli::kFailed;
using vantorel::cli::NotEmpty;

// What a command does to the device's files: only reads them (a device that does not
// exist is an error and none is made), or may change them (a missing device is made).
enum class Access { Read, Change };

// The device the console works on, as the line named it.
struct Console {
    std::optional<std::filesystem::path> device;  // --device; absent: the default device
    std::optional<std::filesystem::path> network; // --network
    bool demo = false;
    bool verbose = false;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr; // warnings that do not fail the command
    std::string error;           // why a command failed, for main to print

    std::filesystem::path Root() const;
    // Makes the device root for Access::Change; for Access::Read it must exist already.
    // False with `error`.
    bool Prepare(Access access);
    // The device's store. A new default device, or a new one with --demo, becomes the
    // demonstration handset when its store is made. With `join`, a device made now or
    // given --network joins its network on the way (one that cannot runs alone, with a
    // warning); --network is remembered by the device from then on.
    std::unique_ptr<handset::mapi::MessageStore> OpenStore(Access access, bool join = true);
    // The device ready for a command of its network (made when missing), as OpenStore.
    bool OpenDevice(bool join);
    // The device's contacts and SIM card; new ones of a demonstration handset get its
    // demonstration entries.
    std::unique_ptr<handset::poom::ContactStore> OpenContacts(Access access);
    std::unique_ptr<handset::sim::SimCard> OpenCard(Access access);
    // The handset running on the device; absent (with `error`) when none runs.
    std::unique_ptr<handset::control::Client> Handset();
    // After a command failed: a device root this command made is taken off its network and
    // removed, so that a failed command leaves nothing behind.
    void DiscardMadeDevice();

  private:
    bool made_ = false; // the device root did not exist before this command
    bool Populates() const { return demo || !device; }
};

void AddSmsCommands(vantorel::cli::CommandLine& line, Console& console);
void AddStoreCommands(vantorel::cli::CommandLine& line, Console& console);
void AddConfigCommands(vantorel::cli::CommandLine& line, Console& console);
void AddNetworkCommands(vantorel::cli::CommandLine& line, Console& console);
void AddSimCommands(vantorel::cli::CommandLine& line, Console& console);
void AddContactsCommands(vantorel::cli::CommandLine& line, Console& console);
// config modem, modem status, sim pull: after AddConfigCommands and AddSimCommands.
void AddModemCommands(vantorel::cli::CommandLine& line, Console& console);
// The modem lines of `config show`, and its "modem" object for --json (null when the
// device is bound to no phone).
void ShowModem(std::ostream& out);
nlohmann::json ModemJson();
// An `sms list --json` line with the encoding and the number of parts of its text.
std::string WithSegments(const std::string& line, const std::optional<std::string>& text);
// What an import reports: "imported 1 message", "imported 3 messages".
std::string ImportedLine(size_t count, const char* one, const char* many);
// devices, wait-for-device, power-off: which handsets run, and starting and stopping them.
void AddDevicesCommands(vantorel::cli::CommandLine& line, Console& console);
// key, type, menu, dump, screenshot, wait, clock, script: on the running handset.
void AddHandsetCommands(vantorel::cli::CommandLine& line, Console& console);
