// What the tests of the real `vantorel` executable share: a fresh directory per test
// and reading the UI dumps it prints.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stdlib.h>

#include "child_process.h"

// SDL's D-Bus connection keeps its buffers to the end of the process; under the leak
// checker that one library's blocks are not ours to free, and the checker keeps quiet
// about them (tests read what the run prints on standard error).
inline ChildProcess::Environment WithDisplayLeaksSuppressed(ChildProcess::Environment environment) {
    const char* lsan = std::getenv("LSAN_OPTIONS");
    environment["LSAN_OPTIONS"] = std::string(lsan && *lsan ? std::string(lsan) + ":" : "") +
                                  "print_suppressions=0:suppressions=" VT_SOURCE_DIR
                                  "/tests/emulator/vantorel/display_leaks.supp";
    return environment;
}

class EmulatorRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vt-emulator-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        device_ = dir_ / "device";
        // Every handset started here joins the default network: this test's own.
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // vantorel --headless --script - --device <device_> ARGS, fed `script`.
    ProcessResult RunHeadless(const std::string& script, std::vector<std::string> args = {},
                              const ChildProcess::Environment& environment = {}) {
        std::vector<std::string> argv{VT_VANTOREL, "--headless", "--script",
                                      "-",         "--device",   device_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, script, environment);
    }

    std::filesystem::path dir_;
    std::filesystem::path device_;
};

// The UI dumps among the lines of an output.
inline std::vector<nlohmann::json> Dumps(const std::string& output) {
    std::vector<nlohmann::json> dumps;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        dumps.push_back(nlohmann::json::parse(output.substr(start, end - start), nullptr, false));
        start = end + 1;
    }
    return dumps;
}

// The items of the message list in a dump (-1 when the dump shows no list).
inline int MessageListItems(const nlohmann::json& dump) {
    for (const auto& window : dump.value("windows", nlohmann::json::array())) {
        for (const auto& child : window.value("children", nlohmann::json::array())) {
            if (child.value("class", "") == "SysListView32") {
                return static_cast<int>(child.value("items", nlohmann::json::array()).size());
            }
        }
    }
    return -1;
}
