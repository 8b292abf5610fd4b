// Numbers of the program's resources and of the commands its soft-key bars send.
#pragma once

// Dialog templates: every screen is built on the empty template; the other is never used.
#define IDD_SCREEN 105
#define IDD_SPARE_SCREEN 108

// Soft-key bars, each with the menu of the same number where a key drops down.
#define IDR_MAIN_BAR 101
#define IDR_READ_BAR 106
#define IDR_COMPOSE_BAR 107
#define IDR_PICKER_BAR 109
#define IDR_LIST_MANAGER_BAR 111
#define IDR_EDITOR_BAR 112
#define IDR_OPTIONS_BAR 113

// Strings.
#define IDS_APP_NEW 102
#define IDS_MAIN_CAPTION 103
#define IDS_HELLO 104
#define IDS_NEW 40001
#define IDS_MENU 40005
#define IDS_REPLY 40019
#define IDS_BACK 40022
#define IDS_SEND 40025
#define IDS_SELECT 40033
#define IDS_SAVE 40038
#define IDS_CANCEL 40045
#define IDS_LIST_SAVE 40046
#define IDS_CLOSE 40063
#define IDS_OK 40070

// Main window (bar 101).
#define IDM_NEW 40030
#define IDM_MENU 40003
#define IDM_REPLY 40006
#define IDM_FORWARD 40008
#define IDM_MANAGE_LIST 40048
#define IDM_DELETED_ITEMS 40011
#define IDM_DRAFTS 40012
#define IDM_INBOX 40013
#define IDM_OUTBOX 40014
#define IDM_SENT_ITEMS 40015
#define IDM_OPTIONS 40067
#define IDM_ABOUT 40061
#define IDM_EXIT 40016

// Read view (bar 106).
#define IDM_READ_REPLY 40017
#define IDM_BACK 40020

// Compose screen (bar 107; its Menu key is IDM_MENU).
#define IDM_SEND 40023
#define IDM_INSERT_LIST 40066
#define IDM_INSERT_CONTACT 40028
#define IDM_CANCEL_COMPOSE 40029

// Contact picker and the list manager's picker mode (bar 109; Back is IDM_BACK).
#define IDM_SELECT 40031

// List manager (bar 111; its Menu key is IDM_MENU).
#define IDM_LISTS_SAVE 40043
#define IDM_ADD_LIST 40041
#define IDM_EDIT_LIST_NAME 40049
#define IDM_REMOVE_LIST 40042
#define IDM_ADD_MEMBER 40057
#define IDM_EDIT_MEMBER 40058
#define IDM_DELETE_MEMBER 40059
#define IDM_LISTS_CLOSE 40064

// List and member editor (bar 112).
#define IDM_EDITOR_SAVE 40052
#define IDM_EDITOR_MENU 40053
#define IDM_GET_CONTACT 40055
#define IDM_EDITOR_CLOSE 40056

// Options (bar 113).
#define IDM_OPTIONS_OK 40068
#define IDM_OPTIONS_CANCEL 40071
