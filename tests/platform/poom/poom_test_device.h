// A fresh device root for one test, its contact database reached through the host API;
// afterwards no contacts object and no string may be left alive.
#pragma once

#include <gtest/gtest.h>
#include <pimstore.h>

#include <string>
#include <vector>

#include "../kernel/temp_device.h"
#include "handset/contacts_store.h"

class ContactsTest : public TempDeviceTest {
  protected:
    void TearDown() override {
        EXPECT_EQ(handset::poom::LiveObjects(), 0u);
        EXPECT_EQ(handset::poom::LiveStrings(), 0u);
        TempDeviceTest::TearDown();
    }

    void Add(const std::vector<handset::poom::StoredContact>& contacts) {
        std::string error;
        auto store = handset::poom::ContactStore::Open(root_, &error);
        ASSERT_NE(store, nullptr) << error;
        ASSERT_TRUE(store->AddAll(contacts, &error)) << error;
    }

    // COM initialised on this thread and the application object asked for
    // IPOutlookApp; null (with a failure) when either fails.
    static IPOutlookApp* CreateApplication() {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        IPOutlookApp* application = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IPOutlookApp, reinterpret_cast<void**>(&application)),
                  S_OK);
        return application;
    }
};

// Takes a BSTR out of a property read and frees it.
inline std::u16string Take(BSTR text) {
    std::u16string value = text ? std::u16string(text, SysStringLen(text)) : u"";
    SysFreeString(text);
    return value;
}
