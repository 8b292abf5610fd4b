// A fresh device root for one test, with its contact database reached through the
// host API, and the checks that every contacts object and string was released.
#pragma once

#include <gtest/gtest.h>
#include <pimstore.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "handset/contacts_store.h"
#include "handset/device_root.h"
#include "handset/faults.h"

class TestDevice {
  public:
    TestDevice() {
        static int made = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("vantorel-test-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                 std::to_string(++made));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        handset::device::SetRoot(root_);
        handset::faults::Clear();
    }
    ~TestDevice() {
        handset::faults::Clear();
        EXPECT_EQ(handset::poom::LiveObjects(), 0u);
        EXPECT_EQ(handset::poom::LiveStrings(), 0u);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& Root() const { return root_; }

    void Add(const std::vector<handset::poom::StoredContact>& contacts) {
        std::string error;
        auto store = handset::poom::ContactStore::Open(root_, &error);
        ASSERT_NE(store, nullptr) << error;
        ASSERT_TRUE(store->AddAll(contacts, &error)) << error;
    }

  private:
    std::filesystem::path root_;
};

// Takes a BSTR out of a property read and frees it.
inline std::u16string Take(BSTR text) {
    std::u16string value = text ? std::u16string(text, SysStringLen(text)) : u"";
    SysFreeString(text);
    return value;
}
