// One connection to a phone through libGammu, made from a Gammu configuration file.
#pragma once

#include <gammu.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "handset/phone.h"
#include "handset/sim_card.h"

namespace handset::phone {

class Connection {
  public:
    // Reads the [gammu] section of `config` and connects. Null with `error` when the
    // file cannot be read or no phone answers.
    static std::unique_ptr<Connection> Open(const std::filesystem::path& config,
                                            std::string* error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Report Ask();

    enum class SendResult { Accepted, Refused, NoAnswer };
    // Sends one part to `number` and waits up to `wait` for the phone's report.
    SendResult Send(GSM_SMSMessage part, const std::string& number, std::chrono::milliseconds wait,
                    std::string* why);

    // The messages received in the phone's folders, each part on its own. Absent with
    // `why` when the phone stopped answering.
    std::optional<std::vector<GSM_SMSMessage>> Incoming(std::string* why);
    bool Delete(GSM_SMSMessage part, std::string* why);

    // The SIM phone book: its entries and its number of locations.
    std::optional<std::vector<sim::NewEntry>> SimEntries(int* locations, std::string* why);

  private:
    Connection(GSM_StateMachine* machine, std::string device)
        : machine_(machine), device_(std::move(device)) {}
    static void OnReport(GSM_StateMachine* machine, int status, int reference, void* self);

    GSM_StateMachine* machine_;
    std::string device_;
    int report_ = -1; // the status of the last part's report, -1 while awaited
    bool smscKnown_ = false;
    GSM_SMSC smsc_{};
};

// Whether a failure means the phone is gone (rather than that it refused something).
bool IsNoAnswer(GSM_Error error);

} // namespace handset::phone
