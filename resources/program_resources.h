// The program's resources as data: dialog templates, soft-key bars with their menus and
// the string table, registered with the platform under the program's module when the
// program is loaded.
#pragma once

#include <windows.h>

#include <aygshell.h>

// A dialog template as the platform reads it: the header, no menu, the default class, an
// empty title, then the font (DS_SETFONT).
#pragma pack(push, 2)
struct ScreenTemplate {
    DLGTEMPLATE header;
    WORD menu;
    WORD windowClass;
    WORD title;
    WORD pointSize;
    WCHAR face[7];
};
#pragma pack(pop)

// A soft-key bar resource (SHMENUBAR): the menu its drop-down key opens, then the keys.
struct SoftKeyButton {
    WORD image;
    WORD command;
    WORD state;
    WORD style;
    WORD text;
    WORD reserved;
    WORD popup;
};

struct SoftKeyBarResource {
    WORD menu;
    WORD buttonCount;
    SoftKeyButton buttons[2];
};
static_assert(sizeof(SoftKeyBarResource) == 32);

// The tables each part of the resources contributes to the registration.
struct ResourcePart {
    const RESOURCE_ENTRY* entries;
    size_t count;
};
ResourcePart DialogTemplateResources();
ResourcePart SoftKeyBarResources();
ResourcePart StringTableResources();

// Registers every resource of the program; TRUE when the platform took them all.
BOOL RegisterProgramResources();
