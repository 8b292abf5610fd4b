// Gammu's dummy phone in a directory of the test: a configuration file that names it,
// with the log where Gammu writes every part sent; messages put into its inbox and
// entries into its SIM phone book through libGammu, as a network and a SIM would.
#pragma once

#include <gammu.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

struct SentPart {
    std::string to;
    bool unicode = false;
    std::vector<int> concatenation; // reference, parts, part number; empty for a single
};

class DummyPhone {
  public:
    explicit DummyPhone(const std::filesystem::path& dir)
        : dir_(dir / "phone"), config_(dir / "phone.rc"), log_(dir / "gammu.log") {
        std::filesystem::create_directories(dir_);
        std::ofstream(config_) << "[gammu]\ndevice = " << dir_.string()
                               << "\nconnection = none\nmodel = dummy\nlogfile = " << log_.string()
                               << "\nlogformat = textall\n";
    }

    const std::filesystem::path& Config() const { return config_; }
    const std::filesystem::path& Directory() const { return dir_; }

    // The phone stops answering (its directory is gone) and answers again.
    void Unplug() { std::filesystem::rename(dir_, dir_.string() + ".away"); }
    void PlugIn() { std::filesystem::rename(dir_.string() + ".away", dir_); }

    // A message from `from` as the network delivers it into the phone's inbox, in as
    // many parts as the text needs, stamped at that UTC time.
    void Receive(const std::u16string& from, const std::u16string& text, GSM_DateTime at) {
        GSM_StateMachine* machine = Connect();
        std::vector<unsigned char> buffer = Gammu(text);
        GSM_MultiPartSMSInfo info;
        GSM_ClearMultiPartSMSInfo(&info);
        info.EntriesNum = 1;
        info.Entries[0].ID = SMS_ConcatenatedTextLong;
        info.Entries[0].Buffer = buffer.data();
        auto parts = std::make_unique<GSM_MultiSMSMessage>();
        ASSERT_EQ(GSM_EncodeMultiPartSMS(nullptr, &info, parts.get()), ERR_NONE);
        std::vector<unsigned char> number = Gammu(from);
        for (int i = 0; i < parts->Number; ++i) {
            GSM_SMSMessage& part = parts->SMS[i];
            part.PDU = SMS_Deliver;
            part.Folder = 1;
            part.State = SMS_UnRead;
            std::copy(number.begin(), number.end(), part.Number);
            part.DateTime = at;
            part.SMSCTime = at;
            ASSERT_EQ(GSM_AddSMS(machine, &part), ERR_NONE);
        }
        Disconnect(machine);
    }

    void StoreOnSim(int location, const std::u16string& name, const std::u16string& number) {
        GSM_StateMachine* machine = Connect();
        GSM_MemoryEntry entry{};
        entry.MemoryType = MEM_SM;
        entry.Location = location;
        entry.EntriesNum = 2;
        entry.Entries[0].EntryType = PBK_Text_Name;
        entry.Entries[1].EntryType = PBK_Number_General;
        std::vector<unsigned char> text = Gammu(name), digits = Gammu(number);
        std::copy(text.begin(), text.end(), entry.Entries[0].Text);
        std::copy(digits.begin(), digits.end(), entry.Entries[1].Text);
        ASSERT_EQ(GSM_SetMemory(machine, &entry), ERR_NONE);
        Disconnect(machine);
    }

    // The messages waiting in the phone's inbox folders.
    size_t Waiting() const {
        size_t count = 0;
        for (const char* folder : {"sms/1", "sms/3"}) {
            std::error_code ec;
            for (auto it = std::filesystem::directory_iterator(dir_ / folder, ec);
                 it != std::filesystem::directory_iterator(); ++it) {
                ++count;
            }
        }
        return count;
    }

    // The parts Gammu logged as sent since the line last connected (it starts the log
    // anew at each connection).
    std::vector<SentPart> Sent() const {
        std::ifstream in(log_);
        std::string line;
        std::vector<SentPart> now;
        int udhBytes = 0;
        while (std::getline(in, line)) {
            std::smatch match;
            if (line == "Entering GSM_SendSMS") {
                now.emplace_back();
            } else if (now.empty()) {
                continue;
            } else if (std::regex_search(line, match, std::regex("^Recipient number \"(.*)\""))) {
                now.back().to = match[1];
            } else if (std::regex_search(line, match, std::regex("^(7 bit|Unicode) SMS, length"))) {
                now.back().unicode = match[1] == "Unicode";
            } else if (std::regex_search(line, match, std::regex("^UDH, length (\\d+)"))) {
                udhBytes = std::stoi(match[1]);
            } else if (udhBytes > 0 && line.find('|') != std::string::npos) {
                std::vector<int> bytes;
                std::istringstream cells(line);
                std::string cell;
                while (std::getline(cells, cell, '|') &&
                       static_cast<int>(bytes.size()) < udhBytes) {
                    bytes.push_back(
                        std::stoi(cell.substr(cell.find_first_not_of(' '), 2), nullptr, 16));
                }
                // 05 00 03 reference parts number: the 8-bit concatenation header.
                if (bytes.size() == 6 && bytes[1] == 0) {
                    now.back().concatenation = {bytes[3], bytes[4], bytes[5]};
                }
                udhBytes = 0;
            }
        }
        return now;
    }

  private:
    static std::vector<unsigned char> Gammu(const std::u16string& text) {
        std::vector<unsigned char> out;
        for (char16_t c : text) {
            out.push_back(static_cast<unsigned char>(c >> 8));
            out.push_back(static_cast<unsigned char>(c & 0xFF));
        }
        out.insert(out.end(), {0, 0});
        return out;
    }

    GSM_StateMachine* Connect() {
        INI_Section* sections = nullptr;
        EXPECT_EQ(GSM_FindGammuRC(&sections, config_.c_str()), ERR_NONE);
        GSM_StateMachine* machine = GSM_AllocStateMachine();
        EXPECT_EQ(GSM_ReadConfig(sections, GSM_GetConfig(machine, 0), 0), ERR_NONE);
        INI_Free(sections);
        // The test's own connection keeps to the process's log (none), not the line's.
        GSM_SetConfigNum(machine, 1);
        EXPECT_EQ(GSM_InitConnection(machine, 1), ERR_NONE);
        return machine;
    }

    static void Disconnect(GSM_StateMachine* machine) {
        GSM_TerminateConnection(machine);
        GSM_FreeStateMachine(machine);
    }

    std::filesystem::path dir_, config_, log_;
};
