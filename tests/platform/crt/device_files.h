// A fresh device root per test, with raw access to the bytes of its files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "handset/device_root.h"
#include "handset/faults.h"

class DeviceFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "crt-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        ASSERT_TRUE(handset::device::SetRoot(root_));
        handset::faults::Clear();
    }

    void TearDown() override {
        handset::faults::Clear();
        std::filesystem::remove_all(root_);
    }

    // The host path of a file in the top directory of the device.
    std::filesystem::path HostPath(const std::string& name) const { return root_ / "fs" / name; }

    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream out(HostPath(name), std::ios::binary);
        out << bytes;
    }

    std::string ReadBytes(const std::string& name) const {
        std::ifstream in(HostPath(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path root_;
};
