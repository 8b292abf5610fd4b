// Placeholder: filled in by the user service.
#pragma once
#include "types.h"
