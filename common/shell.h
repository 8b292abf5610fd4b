// The program-wide state and helpers of the application shell, shared by every screen.
#pragma once

#include <windows.h>

struct MessageTable;
struct PhoneBook;
struct ListTable;

// The program's instance, stored first thing in WinMain.
extern HINSTANCE ProgramInstance;

// The main window's owner-drawn list of messages.
extern HWND MessageList;

// The program's only fonts, created by the main window and shared by every screen.
extern HFONT NormalFont;
extern HFONT SmallFont;
extern HFONT BoldFont;

// The three heap tables, each one zero-filled LocalAlloc block or null when absent.
// Each pointer carries its table's name, so the type is spelt `struct MessageTable`
// where both are in sight.
extern struct MessageTable* MessageTable;
extern struct PhoneBook* PhoneBook;
extern struct ListTable* ListTable;

// The program's one error box: "Error Msg" with the warning icon, owner may be null.
// `format` is always one of the program's own literals; data goes in through "%s".
int ReportError(HWND owner, LPCWSTR format, ...);

// Copies the executable's directory, trailing backslash included, into a caller's
// zero-filled buffer of MAX_PATH (260) characters; leaves it untouched when the path
// has no backslash.
void ProgramDirectory(LPWSTR buffer);

// The keys of the contact picker's and the list manager's lists, called with a list
// view's WM_NOTIFY header: on LVN_KEYDOWN, Left and Right select a page back or on and
// scroll, Up on the first row selects the last, Down on the last the first, any other
// key selects row 0 and scrolls. `count` is the caller's number of rows. The list view
// itself then leaves the selection where this put it.
void WrapListNavigation(HWND list, const NMHDR* header, int count);

// The main window: its class (also the name of the single-instance mutex) and procedure.
#define MAIN_WINDOW_CLASS TEXT("Vantorel")
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A row handler of the main window's command table: (window, command number, lParam,
// notification code from the high word of wParam); its result is ignored.
typedef LRESULT (*MainCommandHandler)(HWND window, WORD command, LPARAM lParam, WORD notifyCode);

// About: the program's name, version and the memory its three tables take, in a box
// owned by the main window. Answers 0.
LRESULT ShowAbout(HWND window, WORD command, LPARAM lParam, WORD notifyCode);

// The program's entry, run on the handset's UI thread; answers the exit code.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine,
                   int showCommand);
