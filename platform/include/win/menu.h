// Placeholder: filled in by the menu service.
#pragma once
#include "types.h"
