// What the program's store tests share: a fresh device, and the live counts that
// must come back to zero once a session is gone.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "mapi_test_device.h"
#include "store/store_session.h"

using handset::mapi::Folder;
using handset::mapi::LiveBuffers;
using handset::mapi::LiveInterfaces;
using handset::mapi::StoredMessage;

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override { device.Store(); }
    void TearDown() override { ExpectAllReleased(); }

    static void ExpectAllReleased() {
        EXPECT_EQ(LiveInterfaces(), 0u) << "interfaces still alive";
        EXPECT_EQ(LiveBuffers(), 0u) << "buffers still allocated";
    }

    // Runs a statement on store.db, for shapes the device console does not make.
    void Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(device.StoreFile().c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }

    // A fresh zero-filled table, as the folder view allocates it.
    static std::unique_ptr<MessageTable> NewTable() { return std::make_unique<MessageTable>(); }

    TestDevice device;
};

inline std::u16string Text(const WCHAR* field) {
    return std::u16string(field);
}
inline std::u16string U16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

inline uint64_t TimeOf(const MessageRecord& record) {
    return (static_cast<uint64_t>(record.time.dwHighDateTime) << 32) | record.time.dwLowDateTime;
}
