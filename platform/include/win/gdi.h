// Placeholder: filled in by the gdi service.
#pragma once
#include "types.h"
