// A fresh device root for one test, with its store opened through the host API.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "handset/clock.h"
#include "handset/device_root.h"
#include "handset/faults.h"
#include "handset/message_store.h"

// Gives one test an empty directory as the current device root, opens the message store in it on
// first use and removes the directory at the end. Deliver and List both go through Store(), so
// whichever is called first opens the store and later calls share it. Constructing another
// TestDevice makes its directory the current root.
class TestDevice {
  public:
    TestDevice() {
        // The process id keeps parallel runs apart and the counter keeps devices of one run apart:
        // the second one made ends in -2. The test name is available only while a test is running,
        // so construct this in a test or fixture.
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
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path StoreFile() const { return root_ / "store.db"; }

    handset::mapi::MessageStore& Store() {
        if (!store_) {
            std::string error;
            store_ = handset::mapi::MessageStore::Open(root_, &error);
            EXPECT_NE(store_, nullptr) << error;
        }
        return *store_;
    }

    void Deliver(handset::mapi::Folder folder, const handset::mapi::StoredMessage& message) {
        std::string error;
        // ASSERT_TRUE leaves only this helper; the calling test carries on.
        ASSERT_TRUE(Store().Deliver(folder, message, &error)) << error;
    }

    std::vector<handset::mapi::StoredMessage> List(handset::mapi::Folder folder) {
        std::string error;
        auto messages = Store().List(folder, &error);
        EXPECT_TRUE(messages.has_value()) << error;
        return messages.value_or(std::vector<handset::mapi::StoredMessage>{});
    }

  private:
    std::filesystem::path root_;
    std::unique_ptr<handset::mapi::MessageStore> store_;
};

inline uint64_t Ticks(const char* iso) {
    uint64_t ticks = 0;
    EXPECT_TRUE(handset::clock::ParseIso8601(iso, &ticks)) << iso;
    return ticks;
}

// A message as an SMS arrives: text, flags, sender and both times.
inline handset::mapi::StoredMessage Sms(const std::string& text, const std::string& sender,
                                        uint64_t at, int32_t flags = 0) {
    handset::mapi::StoredMessage message;
    message.subject = text;
    message.flags = flags;
    message.sender = sender;
    message.deliveryTime = at;
    message.modificationTime = at;
    return message;
}
