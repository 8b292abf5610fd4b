// A device bound to a real phone or USB modem, reached through libGammu: the binding
// (a Gammu configuration file, kept by its path in the device's settings), what the
// phone reports, its SIM phone book, and the line that sends and receives the device's
// messages through it while the handset runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "handset/line.h"

namespace handset::phone {

// How a text travels as SMS: the GSM 7-bit alphabet when every character has a code
// there, else UCS-2, in as many concatenated parts as it needs.
enum class Encoding { Gsm7, Ucs2 };
struct Segments {
    Encoding encoding = Encoding::Gsm7;
    int parts = 1;
};
// Computed with libGammu's encoder; absent for a text too long for one message.
std::optional<Segments> Measure(std::u16string_view text);
// "gsm7" or "ucs2".
const char* EncodingName(Encoding encoding);

// What the phone says of itself.
struct Report {
    std::string device;       // as the configuration names it
    std::string manufacturer; // "Gammu"
    std::string model;
    std::string imei;
    std::string network; // "home network GammuTel (999 99)", or the state alone
    std::string signal;  // "42 % (-42 dBm)"
};

// The configuration file the current device is bound to; absent when it is bound to
// none (its messages travel on the network of handsets).
std::optional<std::filesystem::path> BoundConfig();

// Connects to the phone that the Gammu configuration `config` describes (its [gammu]
// section) and asks what it is. Absent with `error` when the file cannot be read or no
// phone answers. Nothing is changed.
std::optional<Report> Ask(const std::filesystem::path& config, std::string* error);

// Binds the current device to the phone of `config` (made absolute); ask the phone first
// (Ask), so that a device is bound only to one that answers.
bool Bind(const std::filesystem::path& config, std::string* error);
// Unbinds the current device: its messages travel on the network again.
bool Unbind(std::string* error);

// Copies the bound phone's SIM phone book into the device's SIM card, all entries or
// none; answers how many.
std::optional<int> PullSim(std::string* error);

// The line through the bound phone, running on a thread of its own while the handset
// runs: it sends what the store owes, part by part, and takes in what arrived.
class PhoneLine;
struct LineTiming {
    std::chrono::milliseconds poll{3000};    // between reads of the phone's messages
    std::chrono::milliseconds report{60000}; // the longest wait for a part's report
};
// Starts the line of the current device when it is bound to a phone, and installs it as
// the device's line; null when the device is bound to none.
std::shared_ptr<PhoneLine> StartLine(LineTiming timing = {});
// Stops the line (waiting for a part being sent) and gives the device the network again.
void StopLine(const std::shared_ptr<PhoneLine>& line);
// Runs one round of the line now (send what is owed, take in what arrived) and waits for
// it; for tests.
void RunRound(PhoneLine& line);

} // namespace handset::phone
