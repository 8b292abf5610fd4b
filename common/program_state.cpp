// The program-wide state shared by every screen (see shell.h).
#include "common/shell.h"

HINSTANCE ProgramInstance;

HWND MessageList;

HFONT NormalFont;
HFONT SmallFont;
HFONT BoldFont;

struct MessageTable* MessageTable;
struct PhoneBook* PhoneBook;
struct ListTable* ListTable;
