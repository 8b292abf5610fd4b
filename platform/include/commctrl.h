// The common controls: list view, list box, edit, static and up-down.
//
// Each control is a window class, created with CreateWindowExW by its class name and
// driven by the messages below. Notifications go to the control's parent: list views
// send WM_NOTIFY, list boxes and edits WM_COMMAND with the control id in the low word
// of wParam, the notification code in the high word and the control in lParam.
#pragma once

#include <windows.h>

// Class names.
#define WC_LISTVIEWW u"SysListView32"
#define WC_LISTVIEW WC_LISTVIEWW
#define WC_LISTBOXW u"listbox"
#define WC_LISTBOX WC_LISTBOXW
#define WC_EDITW u"Edit"
#define WC_EDIT WC_EDITW
#define WC_STATICW u"Static"
#define WC_STATIC WC_STATICW
#define UPDOWN_CLASSW u"msctls_updown32"
#define UPDOWN_CLASS UPDOWN_CLASSW

// Notification codes shared by the controls (WM_NOTIFY).
#define NM_FIRST (0U - 0U)
#define NM_CLICK (NM_FIRST - 2)
#define NM_RETURN (NM_FIRST - 4)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)

// Custom draw: the parent answers NM_CUSTOMDRAW at each drawing stage.
#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
#define CDDS_ITEM 0x00010000
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)

#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002        // keep the font and colours the parent chose for this row
#define CDRF_SKIPDEFAULT 0x00000004    // the parent drew the row; the control draws nothing
#define CDRF_NOTIFYITEMDRAW 0x00000020 // at CDDS_PREPAINT: report every row

#define CDIS_SELECTED 0x0001
#define CDIS_FOCUS 0x0010

typedef struct tagNMCUSTOMDRAWINFO {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec; // the row, at the item stages
    UINT uItemState;      // CDIS_*
    LPARAM lItemlParam;
} NMCUSTOMDRAW, *LPNMCUSTOMDRAW;

// ---------------------------------------------------------------- list view

#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_EDITLABELS 0x0200 // accepted; labels are never edited in place
#define LVS_OWNERDRAWFIXED 0x0400
#define LVS_NOCOLUMNHEADER 0x4000

#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_GRADIENT 0x20000000 // a light gradient behind the rows

#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54) // wParam mask (0: all), lParam styles
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
#define LVM_INSERTITEM LVM_INSERTITEMW
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNW
#define LVM_GETITEMTEXT LVM_GETITEMTEXTW
#define LVM_SETITEMTEXT LVM_SETITEMTEXTW

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002

typedef struct tagLVCOLUMNW {
    UINT mask; // LVCF_*
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
} LVCOLUMNW, *LPLVCOLUMNW;
typedef LVCOLUMNW LVCOLUMN;

#define LVIF_TEXT 0x0001
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002

typedef struct tagLVITEMW {
    UINT mask; // LVIF_*
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
} LVITEMW, *LPLVITEMW;
typedef LVITEMW LVITEM;

// LVM_GETNEXTITEM flags: the first item after wParam (-1: from the start) with all of them.
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002

#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEM 0x000E

typedef struct tagLVHITTESTINFO {
    POINT pt; // client coordinates
    UINT flags;
    int iItem;
    int iSubItem;
} LVHITTESTINFO, *LPLVHITTESTINFO;

#define LVN_FIRST (0U - 100U)
#define LVN_KEYDOWN (LVN_FIRST - 55)

// Every key the list view receives is reported first, before it moves the selection.
typedef struct tagLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMLVKEYDOWN, *LPNMLVKEYDOWN;

typedef struct tagNMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText;   // the row's text colour; the parent may change it
    COLORREF clrTextBk; // the row's text background colour
    int iSubItem;
} NMLVCUSTOMDRAW, *LPNMLVCUSTOMDRAW;

// ---------------------------------------------------------------- list box

#define LBS_NOTIFY 0x0001 // report the user's selection changes with LBN_SELCHANGE
#define LBS_SORT 0x0002
#define LBS_NOINTEGRALHEIGHT 0x0100

#define LB_ADDSTRING 0x0180
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189 // lParam must hold LB_GETTEXTLEN + 1 characters
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A

#define LB_OKAY 0
#define LB_ERR (-1)

#define LBN_SELCHANGE 1

// ---------------------------------------------------------------- edit

#define ES_LEFT 0x0000
#define ES_MULTILINE 0x0004
#define ES_AUTOVSCROLL 0x0040
#define ES_AUTOHSCROLL 0x0080
#define ES_READONLY 0x0800
#define ES_WANTRETURN 0x1000 // Return inserts a line break instead of going to the dialog

#define EM_GETSEL 0x00B0    // answers MAKELONG(start, end); wParam, lParam: DWORD* or 0
#define EM_SETSEL 0x00B1    // wParam start (-1: no selection), lParam end (-1: end of text)
#define EM_LIMITTEXT 0x00C5 // wParam the most characters the field holds (0: no limit)
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5

// Sent to the parent after every change of the text, by typing or by WM_SETTEXT.
#define EN_UPDATE 0x0400

// ---------------------------------------------------------------- static

#define SS_LEFT 0x0000
#define SS_CENTER 0x0001
#define SS_RIGHT 0x0002
#define SS_NOPREFIX 0x0080

// ---------------------------------------------------------------- up-down

#define UDS_WRAP 0x0001 // stepping past either end goes round to the other
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_EXPANDABLE 0x0200
#define UDS_NOSCROLL 0x0400

#define UDM_SETBUDDY (WM_USER + 105) // wParam the buddy; answers the previous one
#define UDM_GETBUDDY (WM_USER + 106)
