// The handset's contacts: a small COM runtime and the contacts application's interfaces
// (application, folder, item collection, contact).
#pragma once

#include <unknwn.h>
#include <windows.h>

// ---- Results ------------------------------------------------------------------------
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)

// ---- COM runtime --------------------------------------------------------------------
#define COINIT_MULTITHREADED 0x0u
#define CLSCTX_INPROC_SERVER 0x1u

// Counted per thread: S_OK on a thread's first call, S_FALSE when that thread is already
// initialised; every successful call is matched by one CoUninitialize on the same thread.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();
// Creates an object of a known class on a thread that has initialised COM. The only class
// is the contacts application; aggregation is not supported.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                         LPVOID* object);

// ---- Strings ------------------------------------------------------------------------
// A BSTR points at NUL-terminated UTF-16 text; its length is kept in front of it.
typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;

// A copy of `text`; null for a null text or when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// Frees a string from SysAllocString; null is allowed.
void SysFreeString(BSTR text);
// Length in characters, without the terminator; 0 for null.
UINT SysStringLen(BSTR text);

// ---- Identifiers --------------------------------------------------------------------
// Class of the contacts application object.
inline constexpr CLSID CLSID_Application = {
    0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
inline constexpr IID IID_IPOutlookApp = {
    0x05058F22, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
// This platform's own identifiers for the objects the application hands out.
inline constexpr IID IID_IFolder = {
    0x6B1E0A01, 0x3C2D, 0x4E5F, {0x9A, 0x7B, 0x56, 0x41, 0x4E, 0x54, 0x00, 0x01}};
inline constexpr IID IID_IPOutlookItemCollection = {
    0x6B1E0A02, 0x3C2D, 0x4E5F, {0x9A, 0x7B, 0x56, 0x41, 0x4E, 0x54, 0x00, 0x02}};
inline constexpr IID IID_IContact = {
    0x6B1E0A03, 0x3C2D, 0x4E5F, {0x9A, 0x7B, 0x56, 0x41, 0x4E, 0x54, 0x00, 0x03}};

// Default folders.
#define olFolderContacts 10

// ---- Interfaces ---------------------------------------------------------------------
// Each out-parameter receives an object the caller owns (one reference) or a string it
// frees with SysFreeString. A property that is not set reads as an empty string.
struct IContact : IUnknown {
    virtual HRESULT get_FileAs(BSTR* value) = 0;
    virtual HRESULT get_FirstName(BSTR* value) = 0;
    virtual HRESULT get_LastName(BSTR* value) = 0;
    virtual HRESULT get_MobileTelephoneNumber(BSTR* value) = 0;
    virtual HRESULT get_HomeTelephoneNumber(BSTR* value) = 0;
    virtual HRESULT get_BusinessTelephoneNumber(BSTR* value) = 0;

  protected:
    ~IContact() = default;
};

struct IPOutlookItemCollection : IUnknown {
    virtual HRESULT get_Count(int* count) = 0;
    // 1-based, in the contact database's own order; E_INVALIDARG outside 1..count.
    virtual HRESULT Item(int index, IContact** contact) = 0;

  protected:
    ~IPOutlookItemCollection() = default;
};

struct IFolder : IUnknown {
    // The folder's items as they are when called; later changes do not reach it.
    virtual HRESULT get_Items(IPOutlookItemCollection** items) = 0;

  protected:
    ~IFolder() = default;
};

struct IPOutlookApp : IUnknown {
    virtual HRESULT Logon(long hwnd) = 0;
    virtual HRESULT Logoff() = 0;
    // Only olFolderContacts exists; other numbers answer E_INVALIDARG. Needs a logon.
    virtual HRESULT GetDefaultFolder(int folder, IFolder** result) = 0;

  protected:
    ~IPOutlookApp() = default;
};
