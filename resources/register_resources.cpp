#include "resources/program_resources.h"

BOOL RegisterProgramResources() {
    const ResourcePart parts[] = {DialogTemplateResources(), SoftKeyBarResources(),
                                  StringTableResources()};
    BOOL registered = TRUE;
    for (const ResourcePart& part : parts) {
        if (!RegisterResources(nullptr, part.entries, part.count)) {
            registered = FALSE;
        }
    }
    return registered;
}

namespace {

// The resources must be there before WinMain runs, as they are on the handset, where
// they are part of the executable.
const BOOL registeredAtLoad = RegisterProgramResources();

} // namespace
