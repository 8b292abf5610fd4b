// A fresh device root per test with its SIM card, and a recorder of notifications.
#pragma once

#include <simmgr.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "handset/device_root.h"
#include "handset/faults.h"
#include "handset/sim_card.h"

namespace vt_test {

class SimDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "sim-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        ASSERT_TRUE(handset::device::SetRoot(root_));
        handset::faults::Clear();
        std::string error;
        card_ = handset::sim::SimCard::Open(root_, &error);
        ASSERT_TRUE(card_) << error;
    }
    void TearDown() override {
        handset::faults::Clear();
        card_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // Stores an entry through the host's card; the location it went to.
    int Store(const std::string& name, const std::string& number,
              std::optional<int> location = std::nullopt) {
        std::string error;
        std::optional<int> stored = card_->Store({location, name, number}, &error);
        EXPECT_TRUE(stored) << error;
        return stored.value_or(0);
    }

    std::filesystem::path root_;
    std::unique_ptr<handset::sim::SimCard> card_;
};

// One notification as a callback received it.
struct Notice {
    DWORD code;
    LONG location;
    DWORD storage;
    bool operator==(const Notice&) const = default;
};

inline void PrintTo(const Notice& n, std::ostream* os) {
    *os << (n.code == SIM_NOTIFY_PBE_STORED ? "stored " : n.code == SIM_NOTIFY_PBE_DELETED
                                                              ? "deleted "
                                                              : "code ")
        << n.location << " (storage " << n.storage << ")";
}

// Collects what a handle's callback receives; registered as the callback's value.
class Recorder {
  public:
    static void Callback(DWORD code, const void* data, DWORD size, DWORD_PTR param) {
        auto* self = reinterpret_cast<Recorder*>(param);
        const auto* change = static_cast<const SIMPBECHANGE*>(data);
        EXPECT_EQ(size, sizeof(SIMPBECHANGE));
        if (self->during) {
            self->during(*self);
        }
        std::lock_guard guard(self->lock_);
        self->notices_.push_back(
            Notice{code, static_cast<LONG>(change->dwEntry), change->dwStorage});
        self->threads_.push_back(std::this_thread::get_id());
        self->arrived_.notify_all();
    }

    // Waits until `count` notices have arrived (or a few seconds passed); all of them.
    std::vector<Notice> WaitFor(size_t count) {
        std::unique_lock guard(lock_);
        arrived_.wait_for(guard, std::chrono::seconds(10),
                          [&] { return notices_.size() >= count; });
        return notices_;
    }
    std::vector<Notice> Notices() {
        std::lock_guard guard(lock_);
        return notices_;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard guard(lock_);
        return threads_;
    }

    // Runs inside the callback, before the notice is recorded.
    std::function<void(Recorder&)> during;
    HSIM handle = nullptr;

  private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<Notice> notices_;
    std::vector<std::thread::id> threads_;
};

} // namespace vt_test
