// A fresh handset per test with the program (or a test screen) running on its UI thread,
// driven by keys and read back through the UI dump and the device's files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "handset/driver.h"
#include "handset/message_boxes.h"

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program's WinMain, waits until the handset is idle and closes the box
    // with which the phone book's loader greets every start, as a person would.
    void StartProgram();
    // Closes that box when it is in front (OK).
    void CloseLoaderBox();
    // Starts another entry in its place (a test screen).
    void StartEntry(handset::WinMainFn entry);

    nlohmann::json Dump();
    // The boxes recorded while boxes answer themselves, without the loader's greeting.
    std::vector<handset::user::RecordedMessageBox> RecordedBoxes();
    // Presses a key; a key that ends the program counts as pressed.
    void Press(const std::string& key, int count = 1);
    // Walks the soft keys' menus by keys to the item named by `path`, as a person would:
    // "Menu/Folders/Inbox" opens the Menu key's popup, then the nested one.
    void ChooseMenuItem(const std::u16string& path);
    // The main window, or null when none is up.
    HWND MainWindow() const;
    // Waits for the entry to return and answers its result (Driver::kPoweredOff when it
    // did not return within a second).
    int Finish();

    // Files of the program's directory on the device.
    std::filesystem::path ProgramFile(const std::string& name) const;
    void WriteProgramFile(const std::string& name, const std::string& bytes) const;
    std::string ReadProgramFile(const std::string& name) const;

    std::filesystem::path root_;
    std::optional<handset::Driver> driver_;

  private:
    // Whether the program has ended (waiting a moment for it).
    bool Ended();
};

// The loader's last box, shown at every start once the phone book is read.
inline constexpr char kLoaderGreeting[] = "Successfully read SIM and Phone contacts";

// Texts of the items of a dumped menu level ("-" for a separator).
std::vector<std::string> MenuTexts(const nlohmann::json& menu);
