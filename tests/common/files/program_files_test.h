// A fresh handset for each test of the program's files: its own device root with the
// program's directory, message boxes answered at once and recorded, no fault rules.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "handset/message_boxes.h"

// UTF-8 for test messages, with control characters and lone surrogates as \uXXXX.
std::string Utf8(const std::u16string& text);

class ProgramFilesTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The host path of a file in the program's directory ("maillist.dat").
    std::filesystem::path HostPath(const std::string& name) const;
    void WriteProgramFile(const std::string& name, const std::string& bytes) const;
    std::string ReadProgramFile(const std::string& name) const;
    bool ProgramFileExists(const std::string& name) const;
    // Every file in the program's directory, sorted, to show what a save left behind.
    std::vector<std::string> ProgramFiles() const;

    std::vector<handset::user::RecordedMessageBox> Boxes() const;

  private:
    std::filesystem::path root_;
};
