// A small AT-command modem on a pseudo-terminal, in PDU mode (GSM 07.05): it answers what
// libGammu's AT driver asks when it connects and sends, refuses the rest, and records
// every PDU it is given to send.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Plays the modem's end of a serial line: a background thread reads the master side of a
// pseudo-terminal, while the driver opens the slave side by the path from Device(). Serve() cuts
// the bytes into commands at each carriage return and hands them to Answer(), which writes back
// the echo and the reply. A command starting with AT+CMGS= switches the thread to collecting a PDU
// up to Ctrl-Z, and Pdus() hands out a copy of those collected. The thread runs from the
// constructor until the destructor joins it.
class AtModem {
  public:
    AtModem() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            name_ = ptsname(master_);
            // Held open, so that the master reads nothing but data between connections.
            slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
        }
        // Started once master_ is set, as Serve() reads it without a lock. If no terminal could be
        // opened, poll() ignores the negative descriptor and the thread idles.
        thread_ = std::thread([this] { Serve(); });
    }
    ~AtModem() {
        // The thread sees stop_ when its 50 ms poll() returns. The descriptors are closed after
        // the join because it uses master_ until then.
        stop_ = true;
        thread_.join();
        close(slave_);
        close(master_);
    }

    const std::string& Device() const { return name_; }
    std::vector<std::string> Pdus() {
        std::lock_guard guard(mutex_);
        return pdus_;
    }

  private:
    void Say(const std::string& text) {
        size_t written = 0;
        while (written < text.size()) {
            // write() may take only part of the text, so the loop goes on from there; on an error
            // the rest is dropped.
            ssize_t n = write(master_, text.data() + written, text.size() - written);
            if (n <= 0) {
                return;
            }
            written += static_cast<size_t>(n);
        }
    }

    void Answer(const std::string& command) {
        static const std::map<std::string, std::string> kReplies = {
            {"AT", ""},
            {"ATE1", ""},
            {"AT+CMEE=1", ""},
            {"AT+CFUN=1", ""},
            {"AT+CMGF=0", ""},
            {"AT+CGMI", "Vantorel Test Modem"},
            {"AT+CGMM", "TM-1"},
            {"AT+CGMR", "1.0"},
            {"AT+CGSN", "123456789012345"},
            {"AT+CSCA?", "+CSCA: \"+15550000\",145"},
        };
        Say(command + "\r"); // the echo
        // A prefix test, since the length after the equals sign varies. No OK follows the prompt:
        // Serve() sends it once the PDU has ended.
        if (command.rfind("AT+CMGS=", 0) == 0) {
            Say("\r\n> ");
            inPdu_ = true;
            return;
        }
        auto reply = kReplies.find(command);
        if (reply == kReplies.end()) {
            Say("\r\nERROR\r\n");
        } else {
            Say((reply->second.empty() ? "" : "\r\n" + reply->second + "\r\n") + "\r\nOK\r\n");
        }
    }

    void Serve() {
        std::string input;
        while (!stop_) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) {
                continue;
            }
            char chunk[512];
            ssize_t n = read(master_, chunk, sizeof chunk);
            if (n <= 0) {
                continue;
            }
            input.append(chunk, static_cast<size_t>(n));
            // One read may bring several commands or a piece of one. Whole ones are used up here
            // and the tail waits in input; inPdu_ is looked at on each pass because Answer() may
            // have just set it.
            for (;;) {
                if (inPdu_) {
                    size_t end = input.find('\x1a');
                    if (end == std::string::npos) {
                        break;
                    }
                    {
                        std::lock_guard guard(mutex_);
                        pdus_.push_back(input.substr(0, end));
                    }
                    input.erase(0, end + 1);
                    inPdu_ = false;
                    // The reference is the count of PDUs so far, 1 for the first. Only this thread
                    // changes pdus_, so reading its size needs no lock.
                    Say("\r\n+CMGS: " + std::to_string(pdus_.size()) + "\r\n\r\nOK\r\n");
                    continue;
                }
                size_t end = input.find('\r');
                if (end == std::string::npos) {
                    break;
                }
                std::string command = input.substr(0, end);
                input.erase(0, end + 1);
                // Of a command made only of line feeds and spaces nothing is left, and it gets no
                // answer.
                command.erase(0, command.find_first_not_of("\n "));
                if (!command.empty()) {
                    Answer(command);
                }
            }
        }
    }

    int master_ = -1, slave_ = -1;
    std::string name_;
    std::atomic<bool> stop_{false};
    bool inPdu_ = false;
    std::mutex mutex_;
    std::vector<std::string> pdus_;
    std::thread thread_;
};
