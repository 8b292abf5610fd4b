#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace {

// Popup with a modal frame and a font of its own; no controls, the screens create theirs.
constexpr DWORD kScreenStyle = WS_POPUP | DS_MODALFRAME | DS_SETFONT;
static_assert(kScreenStyle == 0x800000C0);

constexpr ScreenTemplate kScreen = {{kScreenStyle, 0, 0, 0, 0, 112, 126}, 0, 0, 0, 8, u"System"};
constexpr ScreenTemplate kSpareScreen = {
    {kScreenStyle, 0, 0, 0, 0, 147, 86}, 0, 0, 0, 8, u"System"};

} // namespace

ResourcePart DialogTemplateResources() {
    // Built on first use: resource names are addresses, so the table cannot be a
    // constant, and the registration may run before this file's own initialisation.
    static const RESOURCE_ENTRY kEntries[] = {
        {RT_DIALOG, MAKEINTRESOURCE(IDD_SCREEN), &kScreen, sizeof kScreen},
        {RT_DIALOG, MAKEINTRESOURCE(IDD_SPARE_SCREEN), &kSpareScreen, sizeof kSpareScreen},
    };
    return {kEntries, sizeof kEntries / sizeof kEntries[0]};
}
