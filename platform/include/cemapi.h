// The handset's messaging interface: sessions, message stores, folders, messages,
// tables of rows and the property values they carry.
#pragma once

#include <unknwn.h>
#include <windows.h>

// Defines the data layouts, codes and interfaces through which callers read, create and send
// messages. A session leads to a table of stores, a store to its folders, and a folder to a
// contents table or a new message. Entry identifiers read as binary properties are the link from
// one step to the next, being handed back to an open call. Properties are tag and value pairs, and
// table rows, recipients and message fields share that one form. MAPI must be initialised before
// logging on, and what a call hands out is released or freed by the caller.
typedef LONG SCODE;
typedef ULONG FLAGS;
typedef const IID* LPCIID;

// The identifiers differ only in their first field; the rest is the common tail ending in 0x46.
// Being inline constexpr, each is one object however many sources include it, so its address can
// be passed as an LPCIID.
#define VT_MAPI_IID(name, data1)                                                                   \
    inline constexpr IID name = {                                                                  \
        data1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}}
VT_MAPI_IID(IID_IMAPISession, 0x00020300);
VT_MAPI_IID(IID_IMAPITable, 0x00020301);
VT_MAPI_IID(IID_IMAPIProp, 0x00020303);
VT_MAPI_IID(IID_IMsgStore, 0x00020306);
VT_MAPI_IID(IID_IMessage, 0x00020307);
VT_MAPI_IID(IID_IMAPIContainer, 0x0002030B);
VT_MAPI_IID(IID_IMAPIFolder, 0x0002030C);
#undef VT_MAPI_IID

// ---- Results ------------------------------------------------------------------------
#define MAKE_MAPI_E(code) ((SCODE)(0x80040000 | (code)))
// The severity bit stays clear, so 0x380 becomes 0x00040380, which passes SUCCEEDED. A caller that
// tests only for failure therefore misses MAPI_W_ERRORS_RETURNED and has to look at the type of
// each value as well.
#define MAKE_MAPI_S(code) ((SCODE)(0x00040000 | (code)))

#define SUCCESS_SUCCESS 0
#define MAPI_E_CALL_FAILED E_FAIL
#define MAPI_E_NOT_ENOUGH_MEMORY E_OUTOFMEMORY
#define MAPI_E_INVALID_PARAMETER E_INVALIDARG
#define MAPI_E_INTERFACE_NOT_SUPPORTED E_NOINTERFACE
#define MAPI_E_NO_ACCESS ((SCODE)0x80070005)
#define MAPI_E_NO_SUPPORT MAKE_MAPI_E(0x102)
#define MAPI_E_BAD_CHARWIDTH MAKE_MAPI_E(0x103)
#define MAPI_E_UNKNOWN_FLAGS MAKE_MAPI_E(0x106)
#define MAPI_E_INVALID_ENTRYID MAKE_MAPI_E(0x107)
#define MAPI_E_INVALID_OBJECT MAKE_MAPI_E(0x108)
#define MAPI_E_BUSY MAKE_MAPI_E(0x10B)
#define MAPI_E_NOT_FOUND MAKE_MAPI_E(0x10F)
#define MAPI_E_VERSION MAKE_MAPI_E(0x110)
#define MAPI_E_LOGON_FAILED MAKE_MAPI_E(0x111)
#define MAPI_E_DISK_ERROR MAKE_MAPI_E(0x116)
#define MAPI_E_TOO_COMPLEX MAKE_MAPI_E(0x117)
#define MAPI_E_CORRUPT_DATA MAKE_MAPI_E(0x11B)
#define MAPI_E_NOT_INITIALIZED MAKE_MAPI_E(0x605)
#define MAPI_E_NO_RECIPIENTS MAKE_MAPI_E(0x607)
#define MAPI_W_ERRORS_RETURNED MAKE_MAPI_S(0x380)

// ---- Flags --------------------------------------------------------------------------
#define MAPI_MODIFY 0x00000001u
#define MAPI_ALLOW_OTHERS 0x00000008u
#define MAPI_BEST_ACCESS 0x00000010u
#define MAPI_UNICODE 0x80000000u

// Flag values are reused between groups: 0x8 is MODRECIP_REMOVE here and MAPI_ALLOW_OTHERS above.
// A flag has meaning only for the call it belongs to.
#define MODRECIP_ADD 0x00000002u
#define MODRECIP_MODIFY 0x00000004u
#define MODRECIP_REMOVE 0x00000008u

#define TBL_NOADVANCE 0x00000001u
#define TABLE_SORT_ASCEND 0x00000000u
// Goes into ulOrder of a sort entry, not into the flags of SortTable.
#define TABLE_SORT_DESCEND 0x00000001u

// Object types answered by OpenEntry.
#define MAPI_STORE 0x00000001u
#define MAPI_FOLDER 0x00000003u
#define MAPI_MESSAGE 0x00000005u

// Recipient types.
#define MAPI_ORIG 0
#define MAPI_TO 1
#define MAPI_CC 2
#define MAPI_BCC 3

#define MSGFLAG_READ 0x00000001
#define MSGFLAG_UNMODIFIED 0x00000002
#define MSGFLAG_SUBMIT 0x00000004
#define MSGFLAG_UNSENT 0x00000008
#define MSGFLAG_HASATTACH 0x00000010
#define MSGFLAG_FROMME 0x00000020

#define MSGSTATUS_RECTYPE_SMS 0x00040000

// ---- Property tags ------------------------------------------------------------------
#define PT_UNSPECIFIED 0x0000u
#define PT_NULL 0x0001u
#define PT_I2 0x0002u
#define PT_LONG 0x0003u
#define PT_ERROR 0x000Au
#define PT_BOOLEAN 0x000Bu
#define PT_I8 0x0014u
#define PT_UNICODE 0x001Fu
#define PT_SYSTIME 0x0040u
#define PT_BINARY 0x0102u
#define PT_TSTRING PT_UNICODE

// The low 16 bits of a tag are its type and the high 16 its id: PR_SUBJECT, 0x0037001F, splits
// into id 0x0037 and type PT_UNICODE.
#define PROP_TYPE(tag) ((ULONG)(tag)&0xFFFFu)
#define PROP_ID(tag) (((ULONG)(tag)) >> 16)
#define PROP_TAG(type, id) ((((ULONG)(id)) << 16) | ((ULONG)(type)))
// Keeps the id and replaces the type. CHANGE_PROP_TYPE(PR_SUBJECT, PT_ERROR) gives 0x0037000A, the
// tag under which GetProps reports a missing subject.
#define CHANGE_PROP_TYPE(tag, type) ((((ULONG)(tag)) & 0xFFFF0000u) | (ULONG)(type))

#define PR_SUBJECT 0x0037001Fu
#define PR_RECIPIENT_TYPE 0x0C150003u
#define PR_SENDER_EMAIL_ADDRESS 0x0C1F001Fu
#define PR_MESSAGE_DELIVERY_TIME 0x0E060040u
#define PR_MESSAGE_FLAGS 0x0E070003u
#define PR_MSG_STATUS 0x0E170003u
#define PR_ENTRYID 0x0FFF0102u
#define PR_OBJECT_TYPE 0x0FFE0003u
#define PR_ROWID 0x30000003u
#define PR_DISPLAY_NAME 0x3001001Fu
#define PR_ADDRTYPE 0x3002001Fu
#define PR_EMAIL_ADDRESS 0x3003001Fu
#define PR_LAST_MODIFICATION_TIME 0x30080040u

// Store properties that hold the entry identifiers of its folders.
#define PR_IPM_OUTBOX_ENTRYID 0x35E20102u
#define PR_IPM_WASTEBASKET_ENTRYID 0x35E30102u
#define PR_IPM_SENTMAIL_ENTRYID 0x35E40102u
#define PR_CE_IPM_DRAFTS_ENTRYID 0x81040102u
#define PR_CE_IPM_INBOX_ENTRYID 0x81060102u

// ---- Structures ---------------------------------------------------------------------
typedef struct _ENTRYID {
    // The struct is only a header for a variable-length identifier. Its sizeof is not the real
    // length, so the byte count must travel beside the pointer, as SBinary.cb or entryIdSize.
    BYTE abFlags[4];
    BYTE ab[1];
} ENTRYID, *LPENTRYID;

typedef struct _SBinary {
    ULONG cb;
    LPBYTE lpb;
} SBinary, *LPSBinary;

// The type half of the tag selects the valid member: l for PT_LONG, lpszW for PT_UNICODE, bin for
// PT_BINARY, ft for PT_SYSTIME, err for PT_ERROR. Strings and binaries are pointers, so copying
// the union does not copy their data.
typedef union _PV {
    short int i;
    LONG l;
    ULONG ul;
    unsigned short int b;
    LONGLONG li;
    LPWSTR lpszW;
    SBinary bin;
    FILETIME ft;
    SCODE err;
    LONG x;
} __UPV;

typedef struct _SPropValue {
    ULONG ulPropTag;
    // Fills the four bytes after the tag so that the union starts at offset 8.
    ULONG dwAlignPad;
    union _PV Value;
} SPropValue, *LPSPropValue;

typedef struct _SPropTagArray {
    ULONG cValues;
    ULONG aulPropTag[1];
} SPropTagArray, *LPSPropTagArray;

// Counts from the start of the array, because the struct already contains one element; sizeof plus
// n elements would be one too many. For three tags this is 4 + 3 * 4 = 16 bytes.
#define CbNewSPropTagArray(n) (offsetof(SPropTagArray, aulPropTag) + (n) * sizeof(ULONG))
// Declares a variable with room for n tags, laid out like SPropTagArray so its address can be cast
// to LPSPropTagArray. The caller still has to set cValues.
#define SizedSPropTagArray(n, name)                                                                \
    struct _SPropTagArray_##name {                                                                 \
        ULONG cValues;                                                                             \
        ULONG aulPropTag[n];                                                                       \
    } name

typedef struct _SPropProblem {
    // Position of the rejected property in the array given to SetProps.
    ULONG ulIndex;
    ULONG ulPropTag;
    SCODE scode;
} SPropProblem;

typedef struct _SPropProblemArray {
    ULONG cProblem;
    SPropProblem aProblem[1];
} SPropProblemArray, *LPSPropProblemArray;

// Has the same layout as ADRENTRY: a pad, a count, then the pointer to the values.
typedef struct _SRow {
    ULONG ulAdrEntryPad;
    ULONG cValues;
    LPSPropValue lpProps;
} SRow, *LPSRow;

typedef struct _SRowSet {
    ULONG cRows;
    SRow aRow[1];
} SRowSet, *LPSRowSet;

#define CbNewSRowSet(n) (offsetof(SRowSet, aRow) + (n) * sizeof(SRow))

typedef struct _SSortOrder {
    ULONG ulPropTag;
    ULONG ulOrder;
} SSortOrder, *LPSSortOrder;

typedef struct _SSortOrderSet {
    ULONG cSorts;
    // The leading sort keys used for grouping; a plain sorted table has 0 here and in cExpanded.
    ULONG cCategories;
    ULONG cExpanded;
    SSortOrder aSort[1];
} SSortOrderSet, *LPSSortOrderSet;

#define SizedSSortOrderSet(n, name)                                                                \
    struct _SSortOrderSet_##name {                                                                 \
        ULONG cSorts;                                                                              \
        ULONG cCategories;                                                                         \
        ULONG cExpanded;                                                                           \
        SSortOrder aSort[n];                                                                       \
    } name

typedef struct _ADRENTRY {
    ULONG ulReserved1;
    ULONG cValues;
    LPSPropValue rgPropVals;
} ADRENTRY, *LPADRENTRY;

typedef struct _ADRLIST {
    ULONG cEntries;
    ADRENTRY aEntries[1];
} ADRLIST, *LPADRLIST;

#define CbNewADRLIST(n) (offsetof(ADRLIST, aEntries) + (n) * sizeof(ADRENTRY))
#define SizedADRLIST(n, name)                                                                      \
    struct _ADRLIST_##name {                                                                       \
        ULONG cEntries;                                                                            \
        ADRENTRY aEntries[n];                                                                      \
    } name

// ---- Interfaces ---------------------------------------------------------------------
struct IMAPITable;
struct IMsgStore;
struct IMessage;
typedef IMAPITable* LPMAPITABLE;
typedef IMsgStore* LPMDB;
typedef IMessage* LPMESSAGE;

// Objects that carry properties.
struct IMAPIProp : IUnknown {
    // One value per tag asked for, in that order; a missing property comes back
    // under its id with PT_ERROR and the call answers MAPI_W_ERRORS_RETURNED.
    // The caller frees *props with MAPIFreeBuffer.
    virtual HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count,
                             LPSPropValue* props) = 0;
    virtual HRESULT SetProps(ULONG count, LPSPropValue props, LPSPropProblemArray* problems) = 0;

  protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile;
    // objects are given up with Release.
    ~IMAPIProp() = default;
};

// A table of rows; QueryRows advances from the current position. The caller frees
// each row set with FreeProws.
struct IMAPITable : IUnknown {
    // Column order sets the order of lpProps in each row, so callers can index values by position.
    virtual HRESULT SetColumns(LPSPropTagArray columns, ULONG flags) = 0;
    virtual HRESULT SortTable(LPSSortOrderSet sortCriteria, ULONG flags) = 0;
    // In MAPI, the end of the table is a successful call with cRows 0, and that empty set must be
    // freed too.
    virtual HRESULT QueryRows(LONG rowCount, ULONG flags, LPSRowSet* rows) = 0;

  protected:
    ~IMAPITable() = default;
};

struct IMAPIContainer : IMAPIProp {
    virtual HRESULT GetContentsTable(ULONG flags, LPMAPITABLE* table) = 0;
    // The object arrives as IUnknown; objectType, MAPI_FOLDER or MAPI_MESSAGE for instance, tells
    // which interface to cast to.
    virtual HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iid, ULONG flags,
                              ULONG* objectType, LPUNKNOWN* object) = 0;

  protected:
    ~IMAPIContainer() = default;
};

struct IMAPIFolder : IMAPIContainer {
    virtual HRESULT CreateMessage(LPCIID iid, ULONG flags, LPMESSAGE* message) = 0;

  protected:
    ~IMAPIFolder() = default;
};
typedef IMAPIFolder* LPMAPIFOLDER;

struct IMsgStore : IMAPIProp {
    virtual HRESULT OpenEntry(ULONG entryIdSize, LPENTRYID entryId, LPCIID iid, ULONG flags,
                              ULONG* objectType, LPUNKNOWN* object) = 0;

  protected:
    ~IMsgStore() = default;
};

struct IMessage : IMAPIProp {
    virtual HRESULT GetRecipientTable(ULONG flags, LPMAPITABLE* table) = 0;
    // Copies the entries' values; the caller keeps and frees its address list.
    virtual HRESULT ModifyRecipients(ULONG flags, LPADRLIST recipients) = 0;
    virtual HRESULT SubmitMessage(ULONG flags) = 0;

  protected:
    ~IMessage() = default;
};

struct IMAPISession : IUnknown {
    virtual HRESULT GetMsgStoresTable(ULONG flags, LPMAPITABLE* table) = 0;
    // The identifier comes from PR_ENTRYID in a row of the stores table: bin.cb as the size and
    // bin.lpb cast to LPENTRYID. The row set must stay allocated until the call returns.
    virtual HRESULT OpenMsgStore(ULONG_PTR uiParam, ULONG entryIdSize, LPENTRYID entryId,
                                 LPCIID iid, ULONG flags, LPMDB* store) = 0;
    virtual HRESULT Logoff(ULONG_PTR uiParam, ULONG flags, ULONG reserved) = 0;

  protected:
    ~IMAPISession() = default;
};
typedef IMAPISession* LPMAPISESSION;

// ---- Functions ----------------------------------------------------------------------
// Counted: every successful MAPIInitialize is matched by one MAPIUninitialize.
HRESULT MAPIInitialize(LPVOID init);
void MAPIUninitialize();
HRESULT MAPILogonEx(ULONG_PTR uiParam, LPWSTR profileName, LPWSTR password, FLAGS flags,
                    LPMAPISESSION* session);

// Buffers from MAPIAllocateMore belong to their parent and go when it is freed.
SCODE MAPIAllocateBuffer(ULONG size, LPVOID* buffer);
// The parent is a buffer from MAPIAllocateBuffer. Free only that one; passing a linked buffer to
// MAPIFreeBuffer itself is an error.
SCODE MAPIAllocateMore(ULONG size, LPVOID parent, LPVOID* buffer);
ULONG MAPIFreeBuffer(LPVOID buffer);
// Frees each row's values, then the row set.
void FreeProws(LPSRowSet rows);
