// Placeholder: filled in by the kernel service.
#pragma once
#include "types.h"
