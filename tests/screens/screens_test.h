// The read view and the compose screen on a fresh handset: opened from a small host
// window standing in for the main window, or from the program's own folder view, and
// read back through the UI dump and the device's store.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "handset/message_store.h"
#include "program_test.h"
#include "store/message_table.h"

enum class HostedScreen { ReadView, Compose };

inline std::ostream& operator<<(std::ostream& out, HostedScreen screen) {
    return out << (screen == HostedScreen::ReadView ? "read view" : "compose screen");
}

// What the host window opens once the handset runs, and what came of it.
struct HostPlan {
    HostedScreen screen = HostedScreen::Compose;
    bool withRecord = false;
    MessageRecord record = {};
};

class ScreensTest : public ProgramTest {
  protected:
    void SetUp() override;

    // Starts the host window, which opens the planned screen; WinMain returns what the
    // screen returned once it closes.
    void OpenHosted();
    void OpenReadView(const MessageRecord& record);
    void OpenReadViewWithoutRecord();
    void OpenCompose(const MessageRecord& record);
    void OpenNewCompose();

    // Opens a plain screen over the front one, owned by it; Back closes it again.
    void OpenOtherScreen();
    // The host's copy of the record, which the screens were handed.
    const MessageRecord& HostedRecord() const;
    // Whether the screen shows a solid line across it at `y` of the client area, alone.
    bool SeparatorAt(int y);

    // The front window of the dump and its child with a control number.
    nlohmann::json Front();
    nlohmann::json Control(int id);
    // The last text drawn into a control.
    std::string DrawnText(int id);
    std::vector<std::string> SoftKeys();
    std::vector<bool> SoftKeysEnabled();

    // Types into the focused control.
    void Type(const std::string& utf8);

    // Into a folder of the device's store, read back after the program ran.
    void Deliver(handset::mapi::Folder folder, const handset::mapi::StoredMessage& message);
    std::vector<handset::mapi::StoredMessage> Folder(handset::mapi::Folder folder);

    HostPlan plan_;
};

// A record as the folder view would hand it over (UTF-8 texts).
MessageRecord Record(const std::string& name, const std::string& number, const std::string& body,
                     LONG flags, LONG mode = 0, uint64_t time = 0);

// 100-nanosecond ticks since 1601 of a UTC calendar time.
uint64_t Ticks(int year, int month, int day, int hour, int minute, int second);

// The program's fonts as the dump names them.
constexpr int NormalFontHeight = 17;
constexpr int SmallFontHeight = 15;

std::u16string U16(const std::string& utf8);
std::string Utf8(const std::u16string& text);
