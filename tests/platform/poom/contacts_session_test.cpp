// A contacts session as the phone book's loader runs one: initialise, create the
// application, ask for its interface, log on, walk the contacts folder's items reading
// each contact's mobile number and display name, and tear it all down; with every step
// failed in turn by fault injection.
#include <gtest/gtest.h>
#include <pimstore.h>

#include <string>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "handset/utf8.h"
#include "poom_test_device.h"

using handset::poom::StoredContact;

namespace {

// Exercises the contacts interfaces as a COM client uses them. RunSession goes through the whole
// chain once and reports the first step that did not return S_OK with the contacts read until
// then, so one function serves good sessions, a bad database and every injected fault.
// ContactItems instead stays logged on with folder and items open, so that its tests can try
// single calls, object lifetimes and changes to the database. Both draw on kContacts, whose order
// fixes the indexes and counts expected throughout.
class ContactsSession : public ContactsTest {};
// Starts without an application, since its test needs to see one before Logon.
class ApplicationFolders : public ContactsTest {};

struct Read {
    std::u16string name;
    std::u16string number;
    bool operator==(const Read&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, which need
// UTF-8 rather than UTF-16.
void PrintTo(const Read& read, std::ostream* out) {
    *out << handset::utf8::Utf8FromUtf16(read.name) << " <"
         << handset::utf8::Utf8FromUtf16(read.number) << ">";
}

// After a failure, contacts keeps what was read before it, which is how the fault tests tell how
// far the session came.
struct SessionResult {
    std::string failedStep; // empty when every step succeeded
    HRESULT result = S_OK;
    std::vector<Read> contacts;
};

// The whole session; the first failing step ends it, and everything is released.
SessionResult RunSession() {
    SessionResult out;
    // Only records the failure. Stopping is up to the caller: the else-if chain, the break, or the
    // loop's test of failedStep.
    auto fail = [&](const std::string& step, HRESULT hr) {
        out.failedStep = step;
        out.result = hr;
    };
    HRESULT initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_FALSE means COM was already initialised on this thread; it still needs its own
    // CoUninitialize, so the session goes on. Other results, even a positive one such as 2, return
    // at once without that call.
    if (initialised != S_OK && initialised != S_FALSE) {
        fail("CoInitializeEx", initialised);
        return out;
    }
    // All four start as null, so the release code at the end can tell which ones the session
    // obtained.
    IUnknown* instance = nullptr;
    IPOutlookApp* application = nullptr;
    IFolder* folder = nullptr;
    IPOutlookItemCollection* items = nullptr;
    // Every step is compared with S_OK rather than tested with FAILED, so a positive result also
    // ends the session. A later step runs only when the earlier ones have set the pointer it uses.
    HRESULT hr = CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                  reinterpret_cast<void**>(&instance));
    if (hr != S_OK) {
        fail("CoCreateInstance", hr);
    } else if ((hr = instance->QueryInterface(IID_IPOutlookApp,
                                              reinterpret_cast<void**>(&application))) != S_OK) {
        fail("QueryInterface", hr);
    } else if ((hr = application->Logon(0)) != S_OK) {
        fail("Logon", hr);
    } else if ((hr = application->GetDefaultFolder(olFolderContacts, &folder)) != S_OK) {
        fail("GetDefaultFolder", hr);
    } else if ((hr = folder->get_Items(&items)) != S_OK) {
        fail("get_Items", hr);
    } else {
        int count = -1;
        if ((hr = items->get_Count(&count)) != S_OK) {
            fail("get_Count", hr);
        }
        // Indexes run from 1 to count inclusive. When a getter fails, the rest of the body still
        // frees the number and releases the contact, and this condition then ends the loop. A
        // failed Item breaks out directly, as there is no contact to release.
        for (int i = 1; out.failedStep.empty() && i <= count; ++i) {
            IContact* contact = nullptr;
            if ((hr = items->Item(i, &contact)) != S_OK) {
                fail("Item " + std::to_string(i), hr);
                break;
            }
            BSTR number = nullptr;
            BSTR name = nullptr;
            if ((hr = contact->get_MobileTelephoneNumber(&number)) != S_OK) {
                fail("get_MobileTelephoneNumber " + std::to_string(i), hr);
            } else if (SysStringLen(number) != 0) {
                // The name is asked for only when there is a number. Contact 2 has no mobile
                // number and so makes no get_FileAs call.
                if ((hr = contact->get_FileAs(&name)) != S_OK) {
                    fail("get_FileAs " + std::to_string(i), hr);
                } else {
                    out.contacts.push_back({Take(name), Take(number)});
                    // Take has taken over the string, so the pointer is cleared to keep
                    // SysFreeString below from freeing it a second time.
                    number = nullptr;
                }
            }
            // Frees an empty number, or one whose name could not be read; SysFreeString accepts
            // null for the other cases.
            SysFreeString(number);
            contact->Release();
        }
    }
    // Releases run from the innermost object outwards, and Logoff comes while the application
    // reference is still held.
    if (items != nullptr) {
        items->Release();
    }
    if (folder != nullptr) {
        folder->Release();
    }
    if (application != nullptr) {
        application->Logoff();
        application->Release();
    }
    if (instance != nullptr) {
        // QueryInterface added a reference of its own, so instance and application are released
        // separately.
        instance->Release();
    }
    // Comes last because interface pointers must be released before COM is closed on the thread.
    CoUninitialize();
    return out;
}

// The fields are file-as name, first name, last name, then mobile, home and business number. Tests
// refer to these rows by position from one, so a change of order or number also changes the fault
// cases and the expected counts.
const std::vector<StoredContact> kContacts = {
    {"Ann Berg", "Ann", "Berg", "+15550101", "", ""},
    {"Bo Lind", "Bo", "Lind", "", "+15550102", "+15550103"}, // no mobile: skipped
    {"Zoë Øster", "Zoë", "Øster", "+4512345678", "", ""},
    {"", "", "", "+15550104", "", ""}, // a number without a name
    {"王小明", "小明", "王", "+8613800000000", "", ""},
};

// What a session reads from kContacts. Contact 2 is left out, so from there on the positions
// differ: contact 3 is the second entry here and contact 5 the fourth.
const std::vector<Read> kRead = {
    {u"Ann Berg", u"+15550101"},
    {u"Zoë Øster", u"+4512345678"},
    {u"", u"+15550104"},
    {u"王小明", u"+8613800000000"},
};

TEST_F(ContactsSession, ReadsTheContactsWithAMobileNumberInTheDatabasesOrder) {
    Add(kContacts);
    SessionResult result = RunSession();
    EXPECT_EQ(result.failedStep, "");
    EXPECT_EQ(result.contacts, kRead);
}

TEST_F(ContactsSession, OnANewDeviceFindsAnEmptyFolder) {
    SessionResult result = RunSession();
    EXPECT_EQ(result.failedStep, "");
    EXPECT_TRUE(result.contacts.empty());
    EXPECT_TRUE(std::filesystem::exists(root_ / "contacts.db"));
}

TEST_F(ContactsSession, RunsOnAThreadOfItsOwnAsTheLoaderDoes) {
    Add(kContacts);
    SessionResult result;
    // COM is initialised per thread, and RunSession does that itself, so it can run here whole.
    // The join makes result complete before it is compared.
    std::thread([&] { result = RunSession(); }).join();
    EXPECT_EQ(result.failedStep, "");
    EXPECT_EQ(result.contacts, kRead);
}

TEST_F(ContactsSession, LogonFailsOnAFileThatIsNoContactDatabase) {
    std::ofstream(root_ / "contacts.db") << "not a database, just some text of a user";
    SessionResult result = RunSession();
    // The application can be created and queried with a bad file in place; the file is refused
    // only at Logon.
    EXPECT_EQ(result.failedStep, "Logon");
    EXPECT_EQ(result.result, E_FAIL);
}

// contactsRead is the number of entries from the start of kRead that the session should still
// deliver.
struct FaultCase {
    const char* name;
    const char* rule;
    std::string failedStep;
    HRESULT result;
    size_t contactsRead;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

// A rule without a result gives the call's usual failure, and @n picks the contact by index. For
// Item@3, contact 1 was read and contact 2 skipped, so one is expected; for the mobile number of
// contact 5, contacts 1, 3 and 4 were read, so three. In the string case Ann's number is the first
// string and her name the second. The casts are needed because values such as 0x80070005 do not
// fit a signed 32-bit HRESULT without narrowing.
const FaultCase kFaultCases[] = {
    {"CoInitializeEx", "CoInitializeEx:1:0x8000FFFF", "CoInitializeEx", (HRESULT)0x8000FFFF, 0},
    // A positive result is no success for the loader, so it must come through as it is.
    {"CoInitializeExPositive", "CoInitializeEx:1:2", "CoInitializeEx", 2, 0},
    {"CoCreateInstanceUsual", "CoCreateInstance", "CoCreateInstance", REGDB_E_CLASSNOTREG, 0},
    {"CoCreateInstance", "CoCreateInstance:1:0x8007000E", "CoCreateInstance", E_OUTOFMEMORY, 0},
    {"QueryInterface", "IPOutlookApp::QueryInterface:1:0x80004002", "QueryInterface", E_NOINTERFACE,
     0},
    {"Logon", "IPOutlookApp::Logon:1:0x80070005", "Logon", (HRESULT)0x80070005, 0},
    {"GetDefaultFolder", "IPOutlookApp::GetDefaultFolder", "GetDefaultFolder", E_FAIL, 0},
    {"GetItems", "IFolder::get_Items:1:0x8007000E", "get_Items", E_OUTOFMEMORY, 0},
    {"GetCount", "IPOutlookItemCollection::get_Count:1:0x80004005", "get_Count", E_FAIL, 0},
    {"ItemByIndex", "IPOutlookItemCollection::Item@3:0:0x80004005", "Item 3", E_FAIL, 1},
    {"MobileNumberOfOne", "IContact::get_MobileTelephoneNumber@5:1:0x8007000E",
     "get_MobileTelephoneNumber 5", E_OUTOFMEMORY, 3},
    {"FileAsOfOne", "IContact::get_FileAs@3:1:0x80004005", "get_FileAs 3", E_FAIL, 1},
    // The second string made is the first contact's name.
    {"StringAllocation", "SysAllocString:2", "get_FileAs 1", E_OUTOFMEMORY, 0},
};

class ContactsSessionFault : public ContactsTest,
                             public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ContactsSessionFault, FailsThatStepWithTheChosenResultAndReleasesEverything) {
    Add(kContacts);
    // A rule that is not accepted stops the test here, since a session without its fault would
    // prove nothing about the step.
    ASSERT_TRUE(handset::faults::AddFromText(GetParam().rule));
    SessionResult result = RunSession();
    EXPECT_EQ(result.failedStep, GetParam().failedStep);
    EXPECT_EQ(result.result, GetParam().result);
    // Compares with the start of kRead: a contactsRead of 1 leaves only Ann Berg, 0 an empty list.
    EXPECT_EQ(result.contacts,
              std::vector<Read>(kRead.begin(), kRead.begin() + GetParam().contactsRead));
    // TearDown checks that no object and no string is left.
}

INSTANTIATE_TEST_SUITE_P(Steps, ContactsSessionFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The application logged on, with the contacts folder's items.
class ContactItems : public ContactsTest {
  protected:
    // After a fatal failure here GoogleTest skips the test body but still runs TearDown, which is
    // why TearDown checks each pointer for null.
    void SetUp() override {
        ContactsTest::SetUp();
        Add(kContacts);
        application = CreateApplication();
        ASSERT_NE(application, nullptr);
        ASSERT_EQ(application->Logon(0), S_OK);
        ASSERT_EQ(application->GetDefaultFolder(olFolderContacts, &folder), S_OK);
        ASSERT_EQ(folder->get_Items(&items), S_OK);
    }
    void TearDown() override {
        // The element type is spelled out because the two pointers differ in type and share only
        // the IUnknown base. Items go before the folder they came from.
        for (IUnknown* object : std::initializer_list<IUnknown*>{items, folder}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        // Null when a test has already released the application. A test may also have logged off
        // before, so the result of this Logoff is not checked.
        if (application != nullptr) {
            application->Logoff();
            application->Release();
        }
        CoUninitialize();
        // Runs after all releases because the base class checks that no object is left.
        ContactsTest::TearDown();
    }

    // The caller owns the returned contact and must release it. A failed Item is reported but does
    // not stop the test, so the result may be null.
    IContact* Contact(int index) {
        IContact* contact = nullptr;
        EXPECT_EQ(items->Item(index, &contact), S_OK);
        return contact;
    }

    // Each pointer holds one reference that TearDown gives back; a test that releases one itself
    // must set it to null.
    IPOutlookApp* application = nullptr;
    IFolder* folder = nullptr;
    IPOutlookItemCollection* items = nullptr;
};

// The member pointer lets one test body cover all the getters. The name is also put after
// "IContact::get_" to build a fault rule, so it must be spelled exactly like the getter.
struct Property {
    const char* name;
    HRESULT (IContact::*read)(BSTR*);
    std::u16string of1;
    std::u16string of2;
};

void PrintTo(const Property& c, std::ostream* out) {
    *out << c.name;
}

// Contact 1 has only a mobile number and contact 2 only the other two, so each telephone getter is
// seen both with a text and empty, and one that returned the wrong field would show.
const Property kProperties[] = {
    {"FileAs", &IContact::get_FileAs, u"Ann Berg", u"Bo Lind"},
    {"FirstName", &IContact::get_FirstName, u"Ann", u"Bo"},
    {"LastName", &IContact::get_LastName, u"Berg", u"Lind"},
    {"MobileTelephoneNumber", &IContact::get_MobileTelephoneNumber, u"+15550101", u""},
    {"HomeTelephoneNumber", &IContact::get_HomeTelephoneNumber, u"", u"+15550102"},
    {"BusinessTelephoneNumber", &IContact::get_BusinessTelephoneNumber, u"", u"+15550103"},
};

class ContactProperty : public ContactItems, public ::testing::WithParamInterface<Property> {};

TEST_P(ContactProperty, ReadsTheStoredTextAndFailsAloneByFault) {
    const Property& property = GetParam();
    IContact* first = Contact(1);
    IContact* second = Contact(2);
    ASSERT_TRUE(first && second);
    BSTR value = nullptr;
    ASSERT_EQ((first->*property.read)(&value), S_OK);
    EXPECT_EQ(Take(value), property.of1);
    // An empty property is an empty string, not a null one.
    ASSERT_EQ((second->*property.read)(&value), S_OK);
    EXPECT_NE(value, nullptr);
    EXPECT_EQ(Take(value), property.of2);
    EXPECT_EQ((first->*property.read)(nullptr), E_POINTER);

    // A fault on the second contact's read leaves the first one's alone.
    handset::faults::AddFromText(std::string("IContact::get_") + property.name + "@2:0:0x80070005");
    // A marker that is not null, so the check below proves that the failing getter cleared the
    // pointer itself.
    value = reinterpret_cast<BSTR>(1);
    EXPECT_EQ((second->*property.read)(&value), (HRESULT)0x80070005);
    EXPECT_EQ(value, nullptr);
    // The rule names contact 2 and is still in place; the same getter on contact 1 must not meet
    // it.
    ASSERT_EQ((first->*property.read)(&value), S_OK);
    EXPECT_EQ(Take(value), property.of1);
    first->Release();
    second->Release();
}

INSTANTIATE_TEST_SUITE_P(Properties, ContactProperty, ::testing::ValuesIn(kProperties),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactItems, CountFromOneAndRefuseOtherIndexes) {
    int count = 0;
    ASSERT_EQ(items->get_Count(&count), S_OK);
    EXPECT_EQ(count, 5);
    // With five contacts the valid indexes are 1 to 5, so 0 and 6 lie just outside either end.
    for (int index : {0, -1, 6}) {
        IContact* contact = reinterpret_cast<IContact*>(1);
        EXPECT_EQ(items->Item(index, &contact), E_INVALIDARG) << index;
        EXPECT_EQ(contact, nullptr);
    }
    EXPECT_EQ(items->get_Count(nullptr), E_POINTER);
    EXPECT_EQ(items->Item(1, nullptr), E_POINTER);
}

TEST_F(ContactItems, KeepTheirContactsWhileTheDatabaseChangesAndAfterLogoff) {
    Add({{"Late Comer", "", "", "+15550199", "", ""}});
    int count = 0;
    ASSERT_EQ(items->get_Count(&count), S_OK);
    // The database now holds six contacts, but this collection was made in SetUp and keeps its
    // five.
    EXPECT_EQ(count, 5);

    // A new collection sees the new contact last.
    IPOutlookItemCollection* fresh = nullptr;
    ASSERT_EQ(folder->get_Items(&fresh), S_OK);
    ASSERT_EQ(fresh->get_Count(&count), S_OK);
    EXPECT_EQ(count, 6);
    IContact* last = nullptr;
    ASSERT_EQ(fresh->Item(6, &last), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(last->get_FileAs(&name), S_OK);
    EXPECT_EQ(Take(name), u"Late Comer");
    last->Release();
    fresh->Release();

    // Logged off, the folder gives no items; those already given stay readable.
    ASSERT_EQ(application->Logoff(), S_OK);
    EXPECT_EQ(folder->get_Items(&fresh), E_FAIL);
    // fresh still held the address of the released collection, so null here shows that the failed
    // call cleared it.
    EXPECT_EQ(fresh, nullptr);
    // Goes through the collection from SetUp, made before the logoff.
    IContact* contact = Contact(4);
    ASSERT_NE(contact, nullptr);
    ASSERT_EQ(contact->get_MobileTelephoneNumber(&name), S_OK);
    EXPECT_EQ(Take(name), u"+15550104");
    contact->Release();
}

// A collection of many contacts gives each one, in any order of asking, and none of those
// added after it was made.
TEST_F(ContactItems, OfManyContactsGiveEachInAnyOrderAndNoneAddedLater) {
    std::vector<handset::poom::StoredContact> many;
    // kContacts takes positions 1 to 5, so Person i is at i + 6: Person 0 at 6 and Person 149 at
    // 155.
    for (int i = 0; i < 150; ++i) {
        many.push_back(
            {"Person " + std::to_string(i), "", "", "+1555" + std::to_string(7000 + i), "", ""});
    }
    Add(many);
    IPOutlookItemCollection* all = nullptr;
    ASSERT_EQ(folder->get_Items(&all), S_OK);
    // Added after the collection was made but before any contact is read from it, so a collection
    // that looks up contacts only when asked must still leave this one out.
    Add({{"Too Late", "", "", "+15550199", "", ""}});
    int count = 0;
    ASSERT_EQ(all->get_Count(&count), S_OK);
    ASSERT_EQ(count, 155);
    // Jumps back and forth between both ends and the middle, so reading forward only would not do.
    for (int index : {155, 6, 80, 154, 1}) {
        IContact* contact = nullptr;
        ASSERT_EQ(all->Item(index, &contact), S_OK);
        BSTR name = nullptr;
        ASSERT_EQ(contact->get_FileAs(&name), S_OK);
        // Index 80 gives Person 74 and index 6 Person 0; of the indexes tried, only 1 falls to Ann
        // Berg.
        std::string expected = index > 5 ? "Person " + std::to_string(index - 6) : "Ann Berg";
        // Widening char by char is enough because these names are plain ASCII.
        EXPECT_EQ(Take(name), std::u16string(expected.begin(), expected.end())) << index;
        contact->Release();
    }
    IContact* beyond = nullptr;
    // The database does have a contact 156, Too Late, but it lies beyond this collection.
    EXPECT_EQ(all->Item(156, &beyond), E_INVALIDARG);
    all->Release();
}

TEST_F(ContactItems, HoldTheApplicationUntilTheLastOneIsReleased) {
    // The caller lets go of the application first; folder and items still work.
    application->Logoff();
    application->Release();
    // Keeps TearDown from logging off and releasing the application again.
    application = nullptr;
    EXPECT_GT(handset::poom::LiveObjects(), 0u);
    int count = 0;
    EXPECT_EQ(items->get_Count(&count), S_OK);
    EXPECT_EQ(count, 5);
}

TEST_F(ApplicationFolders, OnlyTheContactsFolderAfterLogon) {
    IPOutlookApp* application = CreateApplication();
    ASSERT_NE(application, nullptr);
    IFolder* folder = reinterpret_cast<IFolder*>(1);
    EXPECT_EQ(application->GetDefaultFolder(olFolderContacts, &folder), E_FAIL);
    // The pointer began as a marker that is not null, so the refused call must have cleared it.
    EXPECT_EQ(folder, nullptr);
    ASSERT_EQ(application->Logon(0), S_OK);
    EXPECT_EQ(application->Logon(0), S_OK); // logging on twice is harmless
    // Once logged on, an unsupported folder number is an invalid argument, unlike the E_FAIL given
    // before Logon.
    for (int other : {9, 11, 0, -1}) {
        EXPECT_EQ(application->GetDefaultFolder(other, &folder), E_INVALIDARG) << other;
    }
    EXPECT_EQ(application->GetDefaultFolder(olFolderContacts, nullptr), E_POINTER);
    ASSERT_EQ(application->GetDefaultFolder(olFolderContacts, &folder), S_OK);
    folder->Release();
    application->Logoff();
    application->Release();
    CoUninitialize();
}

} // namespace
