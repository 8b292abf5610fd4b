// The folder view: the messages of one folder of the "SMS" store in MessageList, the
// Folders menu with its check marks and the caption, and the commands that act on the
// selected message. Everything runs on the user-interface thread; `window` is the main
// window.
#pragma once

#include <windows.h>

#include "store/folder_id.h"

// The main window's caption; every folder's fits.
constexpr int TitleTextLength = 20;
extern WCHAR TitleText[TitleTextLength];

// Replaces MessageTable with the folder's messages and rebuilds the list from them. A
// table that cannot be had empties the list; a folder that cannot be read keeps the old
// items. Both failures are reported to the user.
void ReloadFolder(HWND window, FolderId folder);

// Rebuilds MessageList from MessageTable, item 0 selected and focused. Answers 0.
int FillMessageList(HWND window);

// Folders menu: shows the folder of `command` (40011 to 40015) unless it is shown
// already; the marks and the caption follow even when it cannot be read. Answers 0.
int SwitchFolder(HWND window, int command);

void SetMainTitle(HWND window, LPCWSTR caption);

// Checks (MF_CHECKED) or unchecks (MF_UNCHECKED) a command of the main window's Menu.
void CheckMenuCommand(HWND window, UINT command, UINT state);

// The index of MessageList's selected item, or -1.
int SelectedMessageItem();

// Reply and Forward are enabled exactly when the list has a selected item.
void UpdateMessageCommands(HWND window);

// WM_NOTIFY from MessageList: unread messages in BoldFont and their colour, the action
// key opens the selected message. For NM_CUSTOMDRAW the custom-draw answer, else 0.
LRESULT MessageListNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The action key: a message of Drafts or Outbox goes to the compose screen to be edited,
// any other to the read view.
void OpenSelectedMessage(HWND window);

// Menu commands Reply (40006), Forward (40008) and New (40030). Each answers 0.
int ReplyToSelectedMessage(HWND window, int command);
int ForwardSelectedMessage(HWND window, int command);
int ComposeNewMessage(HWND window, int command);
