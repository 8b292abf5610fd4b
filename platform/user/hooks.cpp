// The extension points of the window system for controls, the soft-key shell and menus.
#include "window_state.h"

#include <algorithm>

namespace handset::user {

// The id returned is what RemoveKeyFilter takes. TakeInput asks the filters from newest to oldest
// and stops at the first that consumes the key.
int AddKeyFilter(KeyFilter filter) {
    Lock lock(S().lock);
    int id = S().nextHookId++;
    S().keyFilters.emplace_back(id, std::move(filter));
    return id;
}

// An unknown id removes nothing. TakeInput runs a copy of the list, so a filter removed meanwhile
// may still be called once.
void RemoveKeyFilter(int id) {
    Lock lock(S().lock);
    auto& filters = S().keyFilters;
    filters.erase(std::remove_if(filters.begin(), filters.end(),
                                 [id](const auto& entry) { return entry.first == id; }),
                  filters.end());
}

// The number comes from the counter the key filters use, so it never equals a filter's id.
int AddScreenPainter(Layer layer, ScreenPainter painter) {
    Lock lock(S().lock);
    S().painters.emplace_back(layer, std::move(painter));
    MarkScreenChanged();
    return S().nextHookId++;
}

void AddDumpExtension(const std::u16string& className, DumpExtension extension) {
    Lock lock(S().lock);
    S().dumpExtensions.emplace_back(className, std::move(extension));
}

void AddDumpSection(DumpSection section) {
    Lock lock(S().lock);
    S().dumpSections.push_back(std::move(section));
}

void InvalidateScreen() {
    Lock lock(S().lock);
    MarkScreenChanged();
}

} // namespace handset::user
