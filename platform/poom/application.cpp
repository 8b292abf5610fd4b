// The application object and what it hands out: the contacts folder, a collection of
// its items, and each contact. A collection holds the contacts as they were when it was
// made, so indexes stay valid while the console adds contacts.
#include "application.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "contact_list.h"
#include "contacts_database.h"
#include "handset/device_root.h"
#include "handset/utf8.h"
#include "object.h"
#include "strings.h"

namespace handset::poom {
namespace {

// These are named arrays because a string literal cannot be a template argument, and Object takes
// the name as one.
constexpr char kApplicationName[] = "IPOutlookApp";
constexpr char kFolderName[] = "IFolder";
constexpr char kCollectionName[] = "IPOutlookItemCollection";
constexpr char kContactName[] = "IContact";

using Snapshot = std::shared_ptr<ContactList>;

class Contact final : public Object<IContact, IID_IContact, kContactName> {
  public:
    Contact(Snapshot contacts, int index) : contacts_(std::move(contacts)), index_(index) {}

    HRESULT get_FileAs(BSTR* value) override {
        return Read("get_FileAs", &StoredContact::fileAs, value);
    }
    HRESULT get_FirstName(BSTR* value) override {
        return Read("get_FirstName", &StoredContact::firstName, value);
    }
    HRESULT get_LastName(BSTR* value) override {
        return Read("get_LastName", &StoredContact::lastName, value);
    }
    HRESULT get_MobileTelephoneNumber(BSTR* value) override {
        return Read("get_MobileTelephoneNumber", &StoredContact::mobile, value);
    }
    HRESULT get_HomeTelephoneNumber(BSTR* value) override {
        return Read("get_HomeTelephoneNumber", &StoredContact::home, value);
    }
    HRESULT get_BusinessTelephoneNumber(BSTR* value) override {
        return Read("get_BusinessTelephoneNumber", &StoredContact::work, value);
    }

  private:
    HRESULT Read(const char* method, std::string StoredContact::*field, BSTR* value) {
        if (value == nullptr) {
            return E_POINTER;
        }
        *value = nullptr;
        std::string name = std::string(kContactName) + "::" + method;
        if (HRESULT fault = FaultResult(name, std::to_string(index_)); fault != S_OK) {
            return fault;
        }
        std::string text;
        if (!contacts_->Text(index_, field, &text)) {
            return E_FAIL;
        }
        *value = AllocString(utf8::Utf16FromUtf8(text));
        return *value != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    Snapshot contacts_;
    int index_; // 1-based
};

class ItemCollection final
    : public Object<IPOutlookItemCollection, IID_IPOutlookItemCollection, kCollectionName> {
  public:
    explicit ItemCollection(Snapshot contacts) : contacts_(std::move(contacts)) {}

    HRESULT get_Count(int* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        if (HRESULT fault = FaultResult("IPOutlookItemCollection::get_Count"); fault != S_OK) {
            return fault;
        }
        *count = contacts_->Count();
        return S_OK;
    }

    HRESULT Item(int index, IContact** contact) override {
        if (contact == nullptr) {
            return E_POINTER;
        }
        *contact = nullptr;
        if (HRESULT fault = FaultResult("IPOutlookItemCollection::Item", std::to_string(index));
            fault != S_OK) {
            return fault;
        }
        if (index < 1 || index > contacts_->Count()) {
            return E_INVALIDARG;
        }
        *contact = new (std::nothrow) Contact(contacts_, index);
        return *contact != nullptr ? S_OK : E_OUTOFMEMORY;
    }

  private:
    Snapshot contacts_;
};

// Folder and Application refer to each other, so the Folder bodies that call the application come
// after both classes.
class Application;

class Folder final : public Object<IFolder, IID_IFolder, kFolderName> {
  public:
    explicit Folder(Application* application);
    ~Folder() override;
    HRESULT get_Items(IPOutlookItemCollection** items) override;

  private:
    // Keeps the application alive while a folder exists, even if the client releases the
    // application first.
    Application* application_; // a reference held
};

class Application final : public Object<IPOutlookApp, IID_IPOutlookApp, kApplicationName> {
  public:
    HRESULT Logon(long) override {
        if (HRESULT fault = FaultResult("IPOutlookApp::Logon"); fault != S_OK) {
            return fault;
        }
        std::lock_guard guard(lock_);
        if (db_) {
            return S_OK;
        }
        const std::filesystem::path& root = device::Root();
        if (root.empty()) {
            return E_FAIL;
        }
        std::string error;
        bool created = false;
        std::unique_ptr<ContactsDatabase> db =
            ContactsDatabase::Open(root / "contacts.db", &error, &created);
        if (!db) {
            return E_FAIL;
        }
        db_ = std::make_shared<ContactsConnection>();
        db_->db = std::move(db);
        return S_OK;
    }

    // Succeeds also when not logged on. Folders handed out earlier then fail in get_Items, while
    // collections and contacts go on working from their snapshots.
    HRESULT Logoff() override {
        std::lock_guard guard(lock_);
        db_.reset();
        return S_OK;
    }

    // Reads no contacts: they are fetched when the folder is asked for its items. A folder other
    // than the contacts is refused before the logon is looked at, so it gives E_INVALIDARG in
    // either state.
    HRESULT GetDefaultFolder(int folder, IFolder** result) override {
        if (result == nullptr) {
            return E_POINTER;
        }
        *result = nullptr;
        if (HRESULT fault = FaultResult("IPOutlookApp::GetDefaultFolder"); fault != S_OK) {
            return fault;
        }
        if (folder != olFolderContacts) {
            return E_INVALIDARG;
        }
        std::lock_guard guard(lock_);
        if (!db_) {
            return E_FAIL;
        }
        *result = new (std::nothrow) Folder(this);
        return *result != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    // The contacts as they are now; fails once logged off.
    HRESULT ReadContacts(Snapshot* contacts) {
        std::lock_guard guard(lock_);
        if (!db_) {
            return E_FAIL;
        }
        *contacts = ContactList::Take(db_);
        return *contacts ? S_OK : E_FAIL;
    }

  private:
    std::mutex lock_;
    // Shared with the collections made from it, which outlive a logoff.
    std::shared_ptr<ContactsConnection> db_;
};

// Paired with the Release in the destructor.
Folder::Folder(Application* application) : application_(application) {
    application_->AddRef();
}

Folder::~Folder() {
    application_->Release();
}

// Each call reads the database anew. A client sees added contacts by asking for the items again,
// not through a collection it already has.
HRESULT Folder::get_Items(IPOutlookItemCollection** items) {
    if (items == nullptr) {
        return E_POINTER;
    }
    *items = nullptr;
    if (HRESULT fault = FaultResult("IFolder::get_Items"); fault != S_OK) {
        return fault;
    }
    Snapshot contacts;
    if (HRESULT hr = application_->ReadContacts(&contacts); FAILED(hr)) {
        return hr;
    }
    *items = new (std::nothrow) ItemCollection(std::move(contacts));
    return *items != nullptr ? S_OK : E_OUTOFMEMORY;
}

} // namespace

// `object` must not be null. It is not written on failure, so the null that CoCreateInstance
// stored beforehand remains.
HRESULT CreateApplication(REFIID iid, void** object) {
    auto* application = new (std::nothrow) Application();
    if (application == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Both accepted ids are answered with the same pointer, as IPOutlookApp derives from IUnknown.
    // For another id, Release disposes of the new object; on success the caller takes over its
    // reference.
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IPOutlookApp)) {
        application->Release();
        return E_NOINTERFACE;
    }
    *object = static_cast<IPOutlookApp*>(application);
    return S_OK;
}

} // namespace handset::poom
