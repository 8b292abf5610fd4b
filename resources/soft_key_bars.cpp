/*
 * Lays out the soft-key bars and their drop-down menus as constant data and hands them to the
 * registration as one table. A bar has two keys and names, in its first field, the menu that its
 * drop-down key opens. That menu is registered under the bar's own number, told apart from the bar
 * by its type, RT_MENU. A bar with two plain keys names menu 0 and has no menu entry. A new bar
 * needs its constant, a table entry and, for a drop-down key, a menu of the same number.
 */
#include "resources/menu_writer.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace {

constexpr WORD kPlainStyle = TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE;
constexpr WORD kDropDownStyle = TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE;

// A key that sends its command to the screen.
constexpr SoftKeyButton PlainKey(WORD command, WORD text) {
    return {I_IMAGENONE, command, TBSTATE_ENABLED, kPlainStyle, text, 0, NOMENU};
}

// A key that opens the first popup of the bar's menu.
constexpr SoftKeyButton MenuKey(WORD command, WORD text) {
    // The last 0 is an index, not an empty value: it picks the first popup, while NOMENU in a
    // plain key means there is none. The menus below hold one top-level popup, so 0 is the only
    // index that fits.
    return {I_IMAGENONE, command, TBSTATE_ENABLED, kDropDownStyle, text, 0, 0};
}

constexpr SoftKeyBarResource kMainBar = {
    IDR_MAIN_BAR, 2, {PlainKey(IDM_NEW, IDS_NEW), MenuKey(IDM_MENU, IDS_MENU)}};
constexpr SoftKeyBarResource kReadBar = {
    0, 2, {PlainKey(IDM_READ_REPLY, IDS_REPLY), PlainKey(IDM_BACK, IDS_BACK)}};
constexpr SoftKeyBarResource kComposeBar = {
    IDR_COMPOSE_BAR, 2, {PlainKey(IDM_SEND, IDS_SEND), MenuKey(IDM_MENU, IDS_MENU)}};
constexpr SoftKeyBarResource kPickerBar = {
    0, 2, {PlainKey(IDM_SELECT, IDS_SELECT), PlainKey(IDM_BACK, IDS_BACK)}};
constexpr SoftKeyBarResource kListManagerBar = {
    IDR_LIST_MANAGER_BAR, 2, {PlainKey(IDM_LISTS_SAVE, IDS_SAVE), MenuKey(IDM_MENU, IDS_MENU)}};
constexpr SoftKeyBarResource kEditorBar = {
    IDR_EDITOR_BAR, 2, {PlainKey(IDM_EDITOR_SAVE, IDS_SAVE), MenuKey(IDM_EDITOR_MENU, IDS_MENU)}};
constexpr SoftKeyBarResource kOptionsBar = {
    0, 2, {PlainKey(IDM_OPTIONS_OK, IDS_OK), PlainKey(IDM_OPTIONS_CANCEL, IDS_CANCEL)}};

// The lambda runs at compile time, so a menu that outgrows the writer's capacity stops the build
// instead of writing past the array.
constexpr auto kMainMenu = [] {
    MenuWriter<256> menu;
    // MF_END closes the level its item is on. Here it marks the only top-level entry; on Sent
    // Items it ends Folders, so Options is back in the outer popup, which Exit ends. An item added
    // after a flagged one must take over the flag.
    menu.Popup(u"Menu", MF_END)
        .Item(IDM_REPLY, u"Reply")
        .Item(IDM_FORWARD, u"Forward")
        .Separator()
        .Item(IDM_MANAGE_LIST, u"Manage List")
        .Popup(u"Folders")
        .Item(IDM_DELETED_ITEMS, u"Deleted Items")
        .Item(IDM_DRAFTS, u"Drafts")
        .Item(IDM_INBOX, u"Inbox")
        .Item(IDM_OUTBOX, u"Outbox")
        .Item(IDM_SENT_ITEMS, u"Sent Items", MF_END)
        .Item(IDM_OPTIONS, u"Options")
        .Separator()
        .Item(IDM_ABOUT, u"About")
        .Item(IDM_EXIT, u"Exit", MF_END);
    return menu;
}();

constexpr auto kComposeMenu = [] {
    // Takes 56 of the 64 words: 2 for the header, 6 for the popup (flags, four letters,
    // terminator), then 14, 17 and 17 for the items.
    MenuWriter<64> menu;
    menu.Popup(u"Menu", MF_END)
        .Item(IDM_INSERT_LIST, u"Insert List")
        .Item(IDM_INSERT_CONTACT, u"Insert Contact")
        .Item(IDM_CANCEL_COMPOSE, u"Cancel Compose", MF_END);
    return menu;
}();

constexpr auto kListManagerMenu = [] {
    MenuWriter<160> menu;
    menu.Popup(u"Menu", MF_END)
        .Item(IDM_ADD_LIST, u"Add New List")
        .Item(IDM_EDIT_LIST_NAME, u"Edit List Name")
        .Item(IDM_REMOVE_LIST, u"Remove List")
        .Separator()
        .Item(IDM_ADD_MEMBER, u"Add New Member")
        .Item(IDM_EDIT_MEMBER, u"Edit Member")
        .Item(IDM_DELETE_MEMBER, u"Delete Member")
        .Separator()
        .Item(IDM_LISTS_CLOSE, u"Close", MF_END);
    return menu;
}();

constexpr auto kEditorMenu = [] {
    MenuWriter<48> menu;
    menu.Popup(u"Menu", MF_END)
        .Item(IDM_GET_CONTACT, u"Get Contact")
        .Item(IDM_EDITOR_CLOSE, u"Close", MF_END);
    return menu;
}();

} // namespace

// Menus pass Bytes(), the part in use, not the size of the array: the compose menu gives 56 * 2 =
// 112 bytes.
ResourcePart SoftKeyBarResources() {
    // Built on first use: resource names are addresses, so the table cannot be a
    // constant, and the registration may run before this file's own initialisation.
    static const RESOURCE_ENTRY kEntries[] = {
        {SHMENUBAR, MAKEINTRESOURCE(IDR_MAIN_BAR), &kMainBar, sizeof kMainBar},
        {RT_MENU, MAKEINTRESOURCE(IDR_MAIN_BAR), kMainMenu.words, kMainMenu.Bytes()},
        {SHMENUBAR, MAKEINTRESOURCE(IDR_READ_BAR), &kReadBar, sizeof kReadBar},
        {SHMENUBAR, MAKEINTRESOURCE(IDR_COMPOSE_BAR), &kComposeBar, sizeof kComposeBar},
        {RT_MENU, MAKEINTRESOURCE(IDR_COMPOSE_BAR), kComposeMenu.words, kComposeMenu.Bytes()},
        {SHMENUBAR, MAKEINTRESOURCE(IDR_PICKER_BAR), &kPickerBar, sizeof kPickerBar},
        {SHMENUBAR, MAKEINTRESOURCE(IDR_LIST_MANAGER_BAR), &kListManagerBar,
         sizeof kListManagerBar},
        {RT_MENU, MAKEINTRESOURCE(IDR_LIST_MANAGER_BAR), kListManagerMenu.words,
         kListManagerMenu.Bytes()},
        {SHMENUBAR, MAKEINTRESOURCE(IDR_EDITOR_BAR), &kEditorBar, sizeof kEditorBar},
        {RT_MENU, MAKEINTRESOURCE(IDR_EDITOR_BAR), kEditorMenu.words, kEditorMenu.Bytes()},
        {SHMENUBAR, MAKEINTRESOURCE(IDR_OPTIONS_BAR), &kOptionsBar, sizeof kOptionsBar},
    };
    return {kEntries, sizeof kEntries / sizeof kEntries[0]};
}
