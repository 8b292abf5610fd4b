// vantorel-device run as a person runs it, on a scratch device of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vt_console {

namespace fs = std::filesystem;

struct ConsoleRun {
    int status;
    std::string out;
    std::string err;
};

inline std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

inline std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DeviceConsole : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch = fs::temp_directory_path() /
                  ("vantorel-console-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        device = scratch / "device";
    }
    void TearDown() override { fs::remove_all(scratch); }

    // Runs the console with `words`; the default device lies under scratch/xdg. Its
    // standard input is `input` (a file name, or a shell command when it ends in "|").
    ConsoleRun Console(const std::vector<std::string>& words, const std::string& input = "") {
        std::string command = "XDG_DATA_HOME=" + Quoted((scratch / "xdg").string()) + " " +
                              Quoted(VT_BINARY_DIR "/emulator/device_console/vantorel-device");
        for (const std::string& word : words) {
            command += " " + Quoted(word);
        }
        command +=
            " >" + Quoted((scratch / "out").string()) + " 2>" + Quoted((scratch / "err").string());
        if (!input.empty() && input.back() == '|') {
            command = input + " " + command;
        } else if (!input.empty()) {
            command += " <" + Quoted(input);
        }
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(scratch / "out"),
                ReadAll(scratch / "err")};
    }

    // The console on this test's own device.
    ConsoleRun OnDevice(std::vector<std::string> words, const std::string& input = "") {
        words.insert(words.begin(), {"--device", device.string()});
        return Console(words, input);
    }

    fs::path WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(scratch / name) << text;
        return scratch / name;
    }

    fs::path scratch;
    fs::path device;
};

inline size_t Lines(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

} // namespace vt_console
