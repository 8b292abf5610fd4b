// A fresh device root per test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "handset/device_root.h"
#include "handset/faults.h"

class TempDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kernel-test-XXXXXX").string();
        // mkdtemp fills in the six X characters in place and creates the directory, so the string
        // must be writable and holds the real path only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        ASSERT_TRUE(handset::device::SetRoot(root_));
        handset::faults::Clear();
    }
    void TearDown() override {
        handset::faults::Clear();
        std::error_code ignored;
        // The error_code overload reports failure instead of throwing.
        std::filesystem::remove_all(root_, ignored);
    }

    std::filesystem::path root_;
};
