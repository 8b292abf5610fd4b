// The line through a phone: a thread that, while the handset runs, sends the messages
// the store owes part by part and takes in the messages the phone received. A message
// leaves Outbox only when every part to every recipient was accepted; each accepted part
// is kept at once, so that a part is never sent twice. A received message is deleted
// from the phone only after the store committed it.
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "connection.h"
#include "handset/clock.h"
#include "handset/device_root.h"
#include "handset/faults.h"
#include "handset/line.h"
#include "handset/line_store.h"
#include "handset/network.h"
#include "handset/phone.h"
#include "handset/utf8.h"
#include "sms_codec.h"

namespace handset::phone {

class PhoneLine final : public line::Line {
  public:
    PhoneLine(std::filesystem::path config, LineTiming timing)
        : config_(std::move(config)), timing_(timing) {}
    ~PhoneLine() override { Stop(); }

    bool QueuesInOutbox() const override { return true; }
    void Submitted() override {
        std::lock_guard guard(mutex_);
        sendDue_ = true;
        wake_.notify_all();
    }
    void Start() {
        thread_ = std::thread([this] { Run(); });
    }
    void Stop() {
        {
            std::lock_guard guard(mutex_);
            stopping_ = true;
            wake_.notify_all();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    void RoundNow() {
        std::unique_lock lock(mutex_);
        // A round under way may have read the store before the caller wrote to it.
        unsigned long wanted = rounds_ + (inRound_ ? 2 : 1);
        sendDue_ = true;
        roundDue_ = true;
        wake_.notify_all();
        done_.wait(lock, [&] { return rounds_ >= wanted || stopping_; });
    }

  private:
    void Run() {
        // Another process of the device (a second start) leaves the phone to the first.
        int lock = open((device::Root() / "run" / "line.lock").c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        std::string error;
        std::unique_ptr<mapi::LineStore> store = mapi::LineStore::Open(device::Root(), &error);
        std::unique_lock state(mutex_);
        for (;;) {
            // A message submitted just before the handset stops still gets its try: it
            // goes out, or keeps why not.
            const bool last = stopping_;
            if (last && !sendDue_) {
                break;
            }
            bool mine = lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0;
            inRound_ = true;
            state.unlock();
            if (mine && store) {
                Round(*store);
            }
            state.lock();
            inRound_ = false;
            ++rounds_;
            done_.notify_all();
            if (last) {
                break;
            }
            wake_.wait_for(state, timing_.poll, [&] { return stopping_ || roundDue_ || sendDue_; });
            roundDue_ = false;
        }
        if (lock >= 0) {
            close(lock);
        }
    }

    void Round(mapi::LineStore& store) {
        bool answered = Connect();
        bool send;
        {
            std::lock_guard guard(mutex_);
            // What is owed is tried again when the phone answers again, at start and after
            // a Send, not on every read of the phone.
            send = sendDue_ || (answered && !answeredBefore_);
            sendDue_ = false;
            answeredBefore_ = answered;
        }
        if (!answered) {
            if (send) {
                KeepReason(store, WhyNot());
            }
            return;
        }
        if (send) {
            SendOwed(store);
        }
        if (connection_) {
            Receive(store);
        }
    }

    bool Connect() {
        if (connection_) {
            return true;
        }
        std::string why;
        connection_ = Connection::Open(config_, &why);
        std::lock_guard guard(mutex_);
        why_ = connection_ ? std::string() : why;
        return connection_ != nullptr;
    }

    std::string WhyNot() {
        std::lock_guard guard(mutex_);
        return why_;
    }

    void Lost(const std::string& why) {
        connection_.reset();
        std::lock_guard guard(mutex_);
        answeredBefore_ = false;
        why_ = why;
    }

    // The reason of every owed message that no attempt reached.
    void KeepReason(mapi::LineStore& store, const std::string& why) {
        std::string error;
        std::optional<std::vector<mapi::OwedMessage>> owed = store.Owed(&error);
        for (mapi::OwedMessage& message : owed.value_or(std::vector<mapi::OwedMessage>{})) {
            if (message.why != why) {
                message.why = why;
                store.Keep(message, &error);
            }
        }
    }

    void SendOwed(mapi::LineStore& store) {
        std::string error;
        std::optional<std::vector<mapi::OwedMessage>> owed = store.Owed(&error);
        if (!owed) {
            return;
        }
        for (mapi::OwedMessage& message : *owed) {
            if (!SendOne(store, message)) {
                // The phone stopped answering: the rest waits for it.
                KeepReason(store, WhyNot());
                return;
            }
        }
    }

    // False when the phone stopped answering.
    bool SendOne(mapi::LineStore& store, mapi::OwedMessage& message) {
        std::string error;
        std::optional<EncodedText> encoded = Encode(message.text, message.reference, &error);
        if (!encoded) {
            message.why = error;
            store.Keep(message, &error);
            return true;
        }
        if (message.reference != encoded->reference) {
            message.reference = encoded->reference;
            message.why.clear();
            store.Keep(message, &error);
        }
        const int parts = encoded->parts->Number;
        bool complete = true;
        for (size_t r = 0; r < message.recipients.size(); ++r) {
            std::string number = network::NormalizeNumber(message.recipients[r]);
            if (!network::IsValidNumber(number)) {
                message.why = "\"" + message.recipients[r] + "\" is not a phone number";
                store.Keep(message, &error);
                complete = false;
                continue;
            }
            while (message.accepted[r] < parts) {
                std::string why;
                Connection::SendResult result = connection_->Send(
                    encoded->parts->SMS[message.accepted[r]], number, timing_.report, &why);
                if (result == Connection::SendResult::Accepted) {
                    ++message.accepted[r];
                    message.why.clear();
                    store.Keep(message, &error);
                    faults::KillPoint("PhoneLine", "kept");
                    continue;
                }
                message.why = why;
                store.Keep(message, &error);
                if (result == Connection::SendResult::NoAnswer) {
                    Lost(why);
                    return false;
                }
                complete = false;
                break;
            }
        }
        if (complete && !message.recipients.empty()) {
            store.MarkSent(message.id, clock::Now(), &error);
        } else if (message.recipients.empty()) {
            message.why = "the message has no recipient";
            store.Keep(message, &error);
        }
        return true;
    }

    void Receive(mapi::LineStore& store) {
        std::string why;
        std::optional<std::vector<GSM_SMSMessage>> incoming = connection_->Incoming(&why);
        if (!incoming) {
            Lost(why);
            return;
        }
        std::set<std::string> onPhone;
        std::string error;
        for (ReceivedMessage& message : Join(*incoming)) {
            onPhone.insert(message.identity);
            std::optional<bool> stored =
                store.Receive(message.identity, SafeSender(message.from),
                              message.at ? message.at : clock::Now(), message.text, &error);
            if (!stored) {
                continue; // the store is busy: it stays on the phone for the next read
            }
            faults::KillPoint("PhoneLine", "stored");
            bool deleted = true;
            for (const GSM_SMSMessage& part : message.parts) {
                deleted = connection_->Delete(part, &why) && deleted;
            }
            if (deleted) {
                onPhone.erase(message.identity);
            }
        }
        store.KeepOnly(onPhone, &error);
    }

    // The handset reads a sender as "NAME" <ADDRESS> or as the address alone, and 50
    // characters of an address: what the network gives is kept to that form, so that a
    // reply goes to the number the message came from.
    static std::string SafeSender(const std::string& from) {
        std::string kept;
        for (char c : from) {
            if (c != '"' && c != '<' && c != '>' && static_cast<unsigned char>(c) >= 0x20) {
                kept += c;
            }
        }
        std::u16string units = utf8::Utf16FromUtf8(kept);
        if (units.size() > 50) {
            units.resize(50);
        }
        return units.empty() ? std::string("unknown") : utf8::Utf8FromUtf16(units);
    }

    const std::filesystem::path config_;
    const LineTiming timing_;
    std::unique_ptr<Connection> connection_; // the line's thread alone uses it

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    bool stopping_ = false;
    bool sendDue_ = true; // at start
    bool roundDue_ = false;
    bool answeredBefore_ = false;
    std::string why_ = "not asked yet";
    unsigned long rounds_ = 0;
    bool inRound_ = false;
    std::thread thread_;
};

std::shared_ptr<PhoneLine> StartLine(LineTiming timing) {
    std::optional<std::filesystem::path> config = BoundConfig();
    if (!config) {
        return nullptr;
    }
    auto line = std::make_shared<PhoneLine>(*config, timing);
    line::Install(line);
    line->Start();
    return line;
}

void StopLine(const std::shared_ptr<PhoneLine>& line) {
    if (line) {
        line::Install(nullptr);
        line->Stop();
    }
}

void RunRound(PhoneLine& line) {
    line.RoundNow();
}

} // namespace handset::phone
