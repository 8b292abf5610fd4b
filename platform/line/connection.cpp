/*
 * Drives one phone through a libGammu state machine. Open turns a configuration file into a
 * connected machine, and the Connection it returns owns that machine until the destructor
 * disconnects and frees it. The other methods pass this machine to blocking library calls without
 * a lock, so one thread at a time may use a Connection. Send shares report_ with the OnReport
 * callback, which the library runs while it reads the device. IsNoAnswer separates a phone that is
 * gone from one that refused, and Send and Incoming give different results for the two.
 */
#include "connection.h"

#include <cstring>

#include "handset/faults.h"
#include "handset/utf8.h"
#include "sms_codec.h"

namespace handset::phone {
namespace {

std::string Say(GSM_Error error) {
    return GSM_ErrorString(error);
}

// A name or number from the phone, as UTF-8, cut to what a SIM entry holds.
std::string FieldText(const unsigned char* text) {
    std::u16string units = FromGammu(text);
    // The limit counts UTF-16 units, so the cut comes before the conversion; counting UTF-8 bytes
    // would shorten accented names too early.
    if (units.size() > sim::kMaxFieldLength) {
        units.resize(sim::kMaxFieldLength);
    }
    return utf8::Utf8FromUtf16(units);
}

// The library's call, unless a test makes it fail (by default as a phone that does not
// answer).
template <typename Call> GSM_Error GammuCall(std::string_view name, Call call) {
    // A fault of zero gives ERR_TIMEOUT and a nonzero one is used as the GSM_Error itself; in both
    // cases the library is not called.
    if (std::optional<int64_t> fault = faults::Check(name)) {
        return *fault ? static_cast<GSM_Error>(*fault) : ERR_TIMEOUT;
    }
    return call();
}

} // namespace

// The answer steers PhoneLine: after NoAnswer it drops the connection and leaves the remaining
// messages for a later round, while after a refusal it goes on with the same connection. A code
// not listed here counts as a refusal, so callers test for ERR_NONE first.
bool IsNoAnswer(GSM_Error error) {
    switch (error) {
    case ERR_TIMEOUT:
    case ERR_DEVICEOPENERROR:
    case ERR_DEVICENOTEXIST:
    case ERR_DEVICEBUSY:
    case ERR_DEVICENOPERMISSION:
    case ERR_DEVICEREADERROR:
    case ERR_DEVICEWRITEERROR:
    case ERR_NOTCONNECTED: return true;
    default: return false;
    }
}

std::unique_ptr<Connection> Connection::Open(const std::filesystem::path& config,
                                             std::string* error) {
    // The library reads the file itself; nothing of it reaches a shell.
    INI_Section* sections = nullptr;
    GSM_Error status = GSM_FindGammuRC(&sections, config.c_str());
    if (status != ERR_NONE || sections == nullptr) {
        *error = "cannot read the Gammu configuration " + config.string() + ": " + Say(status);
        return nullptr;
    }
    GSM_StateMachine* machine = GSM_AllocStateMachine();
    // Points into the machine, so it is valid only until the machine is freed.
    GSM_Config* settings = GSM_GetConfig(machine, 0);
    status = GSM_ReadConfig(sections, settings, 0);
    // Only GSM_ReadConfig needs the parsed file, and freeing it ahead of the check covers both
    // outcomes.
    INI_Free(sections);
    if (status != ERR_NONE) {
        GSM_FreeStateMachine(machine);
        *error = config.string() + ": no usable [gammu] section: " + Say(status);
        return nullptr;
    }
    // The log the configuration asks for (logfile, logformat) is its own, not the
    // process's.
    settings->UseGlobalDebugFile = FALSE;
    // Only configuration 0 was filled, so the library is told to count one.
    GSM_SetConfigNum(machine, 1);
    // A copy, because the message below is built after the machine and its settings are freed.
    std::string device = settings->Device ? settings->Device : "";
    status = GammuCall("GSM_InitConnection", [&] { return GSM_InitConnection(machine, 1); });
    if (status != ERR_NONE) {
        GSM_FreeStateMachine(machine);
        *error = "no phone answers at " + device + ": " + Say(status);
        return nullptr;
    }
    return std::unique_ptr<Connection>(new Connection(machine, device));
}

Connection::~Connection() {
    // Disconnecting still needs the machine, so it comes before the free.
    GSM_TerminateConnection(machine_);
    GSM_FreeStateMachine(machine_);
}

// Each query stands alone: one that fails leaves its field at the default and the rest are still
// asked, so there is no error to return.
Report Connection::Ask() {
    Report report;
    report.device = device_;
    char text[GSM_MAX_INFO_LENGTH + 1] = {};
    if (GSM_GetManufacturer(machine_, text) == ERR_NONE) {
        report.manufacturer = text;
    }
    // Cleared so that nothing of the previous answer can show up in this one.
    std::memset(text, 0, sizeof text);
    if (GSM_GetModel(machine_, text) == ERR_NONE) {
        // The library names the model by its own table when it knows it.
        GSM_PhoneModel* known = GSM_GetModelInfo(machine_);
        report.model = known && known->model && std::strcmp(known->model, "unknown") != 0
                           ? known->model
                           : text;
    }
    std::memset(text, 0, sizeof text);
    if (GSM_GetIMEI(machine_, text) == ERR_NONE) {
        report.imei = text;
    }
    GSM_NetworkInfo network{};
    if (GSM_GetNetworkInfo(machine_, &network) == ERR_NONE) {
        static const char* const kStates[] = {"",
                                              "home network",
                                              "no network",
                                              "roaming",
                                              "registration denied",
                                              "unknown network state",
                                              "requesting network"};
        int state = static_cast<int>(network.State);
        // Only 1 to 6 pick a text: 3 gives "roaming", while 0 or 7 gives an empty one.
        report.network = state > 0 && state < 7 ? kStates[state] : "";
        std::string name = Utf8FromGammu(network.NetworkName);
        std::string code = reinterpret_cast<const char*>(network.NetworkCode);
        if (!name.empty() || !code.empty()) {
            report.network += " " + name + (code.empty() ? "" : " (" + code + ")");
        }
    }
    GSM_SignalQuality signal{};
    if (GSM_GetSignalQuality(machine_, &signal) == ERR_NONE) {
        report.signal = signal.SignalPercent >= 0 ? std::to_string(signal.SignalPercent) + " %"
                                                  : std::string("unknown");
        // A strength of -1 means not known. The sign is made uniform, so 71 and -71 both read "-71
        // dBm".
        if (signal.SignalStrength != -1) {
            report.signal += " (" + std::to_string(-std::abs(signal.SignalStrength)) + " dBm)";
        }
    }
    return report;
}

// Static because the library takes a plain function pointer; self is the Connection that Send
// registered.
void Connection::OnReport(GSM_StateMachine*, int status, int, void* self) {
    static_cast<Connection*>(self)->report_ = status;
}

Connection::SendResult Connection::Send(GSM_SMSMessage part, const std::string& number,
                                        std::chrono::milliseconds wait, std::string* why) {
    // The message centre is asked for once per connection. If the phone answers with a refusal,
    // smscKnown_ stays false: this part goes with the SMSC it came with, and the next Send asks
    // again.
    if (!smscKnown_) {
        smsc_.Location = 1;
        GSM_Error status = GSM_GetSMSC(machine_, &smsc_);
        if (status != ERR_NONE && IsNoAnswer(status)) {
            *why = "the phone did not answer: " + Say(status);
            return SendResult::NoAnswer;
        }
        smscKnown_ = status == ERR_NONE;
    }
    std::u16string units = utf8::Utf16FromUtf8(number);
    ToGammu(units, part.Number, sizeof part.Number);
    if (smscKnown_) {
        CopyUnicodeString(part.SMSC.Number, smsc_.Number);
    }
    part.PDU = SMS_Submit;
    GSM_SetSendSMSStatusCallback(machine_, &Connection::OnReport, this);
    // Reset before sending, since the report may arrive while GSM_SendSMS is still running; a
    // later reset would wipe it and the wait would run out.
    report_ = -1;
    GSM_Error status = GammuCall("GSM_SendSMS", [&] { return GSM_SendSMS(machine_, &part); });
    if (status != ERR_NONE) {
        *why = (IsNoAnswer(status) ? "the phone did not answer: " : "the phone refused it: ") +
               Say(status);
        return IsNoAnswer(status) ? SendResult::NoAnswer : SendResult::Refused;
    }
    // The report comes as the phone's answer, read from the device.
    auto deadline = std::chrono::steady_clock::now() + wait;
    // Reading is what lets the library see the report and call OnReport, so a plain sleep would
    // not do. The deadline is checked between reads, so a read under way can pass it.
    while (report_ == -1 && std::chrono::steady_clock::now() < deadline) {
        GSM_ReadDevice(machine_, TRUE);
    }
    if (report_ == -1) {
        *why = "the phone gave no report of the part within " +
               std::to_string(wait.count() / 1000) + " s";
        return SendResult::NoAnswer;
    }
    // Zero is the network's acceptance; another status is a refusal, and the phone itself is still
    // there.
    if (report_ != 0) {
        *why = "the network refused it (status " + std::to_string(report_) + ")";
        return SendResult::Refused;
    }
    return SendResult::Accepted;
}

std::optional<std::vector<GSM_SMSMessage>> Connection::Incoming(std::string* why) {
    std::vector<GSM_SMSMessage> parts;
    // Holds a large fixed array of messages, so it lives on the heap.
    auto message = std::make_unique<GSM_MultiSMSMessage>();
    std::memset(message.get(), 0, sizeof *message);
    bool start = true;
    for (;;) {
        GSM_Error status = GSM_GetNextSMS(machine_, message.get(), start ? TRUE : FALSE);
        start = false;
        if (status == ERR_EMPTY) {
            return parts;
        }
        if (status != ERR_NONE) {
            // The parts read so far are dropped: PhoneLine hands the identities it saw to
            // KeepOnly, and a half-read phone would give an incomplete set.
            if (IsNoAnswer(status)) {
                *why = "the phone did not answer: " + Say(status);
                return std::nullopt;
            }
            return parts; // a phone without SMS folders of its own has nothing more
        }
        for (int i = 0; i < message->Number; ++i) {
            // What lies in an inbox folder came in, whatever a tool that put it there
            // called it; delivery reports are no messages.
            const GSM_SMSMessage& part = message->SMS[i];
            if (part.PDU == SMS_Deliver || (part.InboxFolder && part.PDU == SMS_Submit)) {
                parts.push_back(message->SMS[i]);
            }
        }
    }
}

// The part is a copy because the library takes a pointer it may write through.
bool Connection::Delete(GSM_SMSMessage part, std::string* why) {
    GSM_Error status = GammuCall("GSM_DeleteSMS", [&] { return GSM_DeleteSMS(machine_, &part); });
    if (status != ERR_NONE) {
        *why = "the phone did not delete a received message: " + Say(status);
        return false;
    }
    return true;
}

std::optional<std::vector<sim::NewEntry>> Connection::SimEntries(int* locations, std::string* why) {
    GSM_MemoryStatus status{};
    status.MemoryType = MEM_SM;
    // Used and free places together give the size: 12 used and 238 free make 250.
    GSM_Error error = GSM_GetMemoryStatus(machine_, &status);
    if (error != ERR_NONE) {
        *why = "the phone does not tell its SIM phone book: " + Say(error);
        return std::nullopt;
    }
    *locations = status.MemoryUsed + status.MemoryFree;
    std::vector<sim::NewEntry> entries;
    auto entry = std::make_unique<GSM_MemoryEntry>();
    std::memset(entry.get(), 0, sizeof *entry);
    entry->MemoryType = MEM_SM;
    bool start = true;
    for (;;) {
        error = GSM_GetNextMemory(machine_, entry.get(), start ? TRUE : FALSE);
        start = false;
        if (error == ERR_EMPTY) {
            return entries;
        }
        if (error != ERR_NONE) {
            *why = "the phone stopped reading its SIM phone book: " + Say(error);
            return std::nullopt;
        }
        // These are indexes into Entries, and -1 means absent. An entry without a number is
        // skipped; one without a name gets an empty name.
        int name = -1, number = -1, group = -1;
        GSM_PhonebookFindDefaultNameNumberGroup(entry.get(), &name, &number, &group);
        if (number >= 0) {
            entries.push_back({entry->Location,
                               name >= 0 ? FieldText(entry->Entries[name].Text) : std::string(),
                               FieldText(entry->Entries[number].Text)});
        }
        // Releases what the library allocated inside the entry, once the texts are copied. It runs
        // for skipped entries too, as the same struct is filled again next time.
        GSM_FreeMemoryEntry(entry.get());
    }
}

} // namespace handset::phone
