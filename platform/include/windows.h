// The handset's core interface: types, kernel, window manager, menus and drawing.
#pragma once

#include "win/types.h"
#include "win/kernel.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/menu.h"
#include "win/files.h"
