// The COM rules the contacts reader relies on: initialisation per thread, creating the
// application object, its interfaces and reference counts, the identifiers as the
// platform publishes them, and BSTRs.
#include <gtest/gtest.h>
#include <pimstore.h>

#include <cstdio>
#include <string>
#include <thread>

#include "poom_test_device.h"

namespace {

// Tests the COM functions under the contacts reader from the caller's side: initialising a thread,
// creating the application object, moving between its interfaces and handling strings. LiveObjects
// and LiveStrings show whether the last release really freed something. These four classes only
// give ContactsTest a suite name for each subject. Initialisation belongs to the thread and is
// counted, so the tests pair it with CoUninitialize.
class ComInit : public ContactsTest {};
class ComCreate : public ContactsTest {};
class ApplicationObject : public ContactsTest {};
class Bstr : public ContactsTest {};

std::string Text(const GUID& guid) {
    // The text has 32 hex digits, four dashes and two braces, 38 characters, which fits with its
    // terminator.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

// Needs no fixture, as it only compares constants. A wrong digit would make lookups by identifier
// fail at run time and not at compile time.
TEST(ComIdentifiers, AreThoseThePlatformPublishes) {
    EXPECT_EQ(Text(CLSID_Application), "{05058F23-20BE-11D2-8F18-0000F87A4335}");
    EXPECT_EQ(Text(IID_IPOutlookApp), "{05058F22-20BE-11D2-8F18-0000F87A4335}");
    EXPECT_EQ(Text(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(olFolderContacts, 10);
    EXPECT_EQ(COINIT_MULTITHREADED, 0u);
    EXPECT_EQ(CLSCTX_INPROC_SERVER, 1u);
}

TEST_F(ComInit, CountsPerThread) {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // S_FALSE is a success as well and adds to the count, so it needs its own CoUninitialize.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    // Another thread starts uninitialised, whatever this one did.
    HRESULT other = E_FAIL;
    // Joining before the check makes sure the other thread has written its result. E_FAIL remains
    // if it never did.
    std::thread([&] {
        other = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoUninitialize();
    }).join();
    EXPECT_EQ(other, S_OK);

    // Two calls, two CoUninitialize: then the thread is new again.
    CoUninitialize();
    // One of two calls was undone, so the thread is still initialised. This call brings the count
    // back to 2, and the two below bring it to 0.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
    // One CoUninitialize too many does no harm.
    CoUninitialize();
    // The count must stop at zero. If it had gone to -1, this call would not find the thread new.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
}

TEST_F(ComInit, RefusesWhatItDoesNotSupport) {
    int reserved = 0;
    EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
    EXPECT_EQ(CoInitializeEx(nullptr, 0x2), E_INVALIDARG); // apartment threaded
    // A refused call initialised nothing: CoCreateInstance still needs initialisation.
    void* object = nullptr;
    EXPECT_EQ(
        CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
        CO_E_NOTINITIALIZED);
}

// One call to CoCreateInstance: whether the thread is initialised first, the arguments, and the
// result expected.
struct CreateCase {
    const char* name;
    bool initialise;
    const CLSID* clsid;
    bool aggregate;
    DWORD context;
    const IID* iid;
    HRESULT expected;
};

void PrintTo(const CreateCase& c, std::ostream* out) {
    *out << c.name;
}

// Differs from CLSID_Application only in the last digit of the first number, 24 instead of 23, so
// a comparison of just part of the identifier would be caught.
const CLSID kOtherClass = {0x05058F24, 0x20BE, 0x11D2, {0x8F, 0x18, 0, 0, 0xF8, 0x7A, 0x43, 0x35}};

// Each refused case changes one thing from AsIUnknown. The context is a set of bits: 0x4 together
// with the in-process bit is accepted, 0x4 alone is not.
const CreateCase kCreateCases[] = {
    {"AsIUnknown", true, &CLSID_Application, false, CLSCTX_INPROC_SERVER, &IID_IUnknown, S_OK},
    {"AsApplication", true, &CLSID_Application, false, CLSCTX_INPROC_SERVER, &IID_IPOutlookApp,
     S_OK},
    {"WithMoreContexts", true, &CLSID_Application, false, CLSCTX_INPROC_SERVER | 0x4, &IID_IUnknown,
     S_OK},
    {"BeforeInitialising", false, &CLSID_Application, false, CLSCTX_INPROC_SERVER, &IID_IUnknown,
     CO_E_NOTINITIALIZED},
    {"OfAnotherClass", true, &kOtherClass, false, CLSCTX_INPROC_SERVER, &IID_IUnknown,
     REGDB_E_CLASSNOTREG},
    {"OutOfProcess", true, &CLSID_Application, false, 0x4, &IID_IUnknown, REGDB_E_CLASSNOTREG},
    {"Aggregated", true, &CLSID_Application, true, CLSCTX_INPROC_SERVER, &IID_IUnknown,
     CLASS_E_NOAGGREGATION},
    {"AsAContact", true, &CLSID_Application, false, CLSCTX_INPROC_SERVER, &IID_IContact,
     E_NOINTERFACE},
};

class CoCreateInstanceCase : public ContactsTest,
                             public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CoCreateInstanceCase, AnswersAndHandsOutOneReference) {
    const CreateCase& c = GetParam();
    if (c.initialise) {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    }
    // Any object will do as an outer one: aggregation is refused before it is used.
    IUnknown* outer = nullptr;
    if (c.aggregate) {
        ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&outer)),
                  S_OK);
    }
    // Starts as a value that is not null, so the check for null after a refusal proves that the
    // call cleared it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(*c.clsid, outer, c.context, *c.iid, &object), c.expected);
    if (c.expected == S_OK) {
        ASSERT_NE(object, nullptr);
        // The only reference is the caller's.
        EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
    } else {
        EXPECT_EQ(object, nullptr);
    }
    if (outer != nullptr) {
        // Has to go before the count below, which would otherwise include it.
        outer->Release();
    }
    EXPECT_EQ(handset::poom::LiveObjects(), 0u);
    if (c.initialise) {
        CoUninitialize();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CoCreateInstanceCase, ::testing::ValuesIn(kCreateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a place for the result the call must report an error and not write through the null
// pointer.
TEST_F(ComCreate, NeedsAPlaceForTheObject) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(
        CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr),
        E_POINTER);
    CoUninitialize();
}

TEST_F(ApplicationObject, AnswersItsInterfacesWithOneIdentityAndCountsReferences) {
    // Also leaves this thread initialised, hence the CoUninitialize at the end.
    IPOutlookApp* application = CreateApplication();
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(handset::poom::LiveObjects(), 1u);
    IUnknown* instance = nullptr;
    ASSERT_EQ(application->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&instance)), S_OK);
    IUnknown* again = nullptr;
    ASSERT_EQ(instance->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
    // COM's identity rule: IUnknown of the same object is the same pointer.
    EXPECT_EQ(again, instance);

    // Interfaces of other kinds of objects. A refusal must clear the pointer and take no
    // reference, which the counts below would reveal.
    for (const IID* iid : {&IID_IFolder, &IID_IPOutlookItemCollection, &IID_IContact}) {
        void* other = reinterpret_cast<void*>(1);
        EXPECT_EQ(instance->QueryInterface(*iid, &other), E_NOINTERFACE);
        EXPECT_EQ(other, nullptr);
    }
    EXPECT_EQ(instance->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    // Three references now: created, and one from each successful QueryInterface.
    EXPECT_EQ(instance->AddRef(), 4u);
    EXPECT_EQ(instance->Release(), 3u);
    EXPECT_EQ(again->Release(), 2u);
    // The pointer first handed out goes before the last one: any reference keeps the object alive,
    // whichever interface it came from.
    EXPECT_EQ(application->Release(), 1u);
    EXPECT_EQ(handset::poom::LiveObjects(), 1u);
    EXPECT_EQ(instance->Release(), 0u);
    EXPECT_EQ(handset::poom::LiveObjects(), 0u);
    CoUninitialize();
}

TEST_F(Bstr, CopiesTextAndKnowsItsLength) {
    BSTR text = SysAllocString(u"Zoë 日本");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"Zoë 日本");
    // The length is in UTF-16 units without the terminator: three letters, a space and two
    // characters of one unit each.
    EXPECT_EQ(SysStringLen(text), 6u);
    EXPECT_EQ(handset::poom::LiveStrings(), 1u);
    SysFreeString(text);
    EXPECT_EQ(handset::poom::LiveStrings(), 0u);

    BSTR empty = SysAllocString(u"");
    // A string of length zero is still an allocation to be freed, unlike the null that a null
    // argument gives below.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], u'\0');
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    // Freeing null is allowed and does nothing.
    SysFreeString(nullptr);

    handset::faults::AddFromText("SysAllocString:0");
    EXPECT_EQ(SysAllocString(u"x"), nullptr);
    // The failed allocation must not have been counted as a live string.
    EXPECT_EQ(handset::poom::LiveStrings(), 0u);
}

} // namespace
