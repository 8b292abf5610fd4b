/*
 * Turns the window system's current state into one line of JSON. Dump takes a scene under the
 * window system's lock, fills in the caption, message box and window tree, lets the registered
 * dump sections run, and then puts a message box's soft keys over what they left. Window walks the
 * tree recursively and adds the text drawn in each window. The order matters, since later steps
 * may replace keys set earlier.
 */
#include "ui_dump.h"

#include <nlohmann/json.hpp>

#include "system_view.h"

namespace handset::screen {
namespace {

using nlohmann::json;
using user::view::ToUtf8;

// Holds edges, not a size: a 20 by 10 box at (5, 5) becomes [5, 5, 25, 15].
json Rect(const RECT& r) {
    return json::array({r.left, r.top, r.right, r.bottom});
}

// The mask strips the button bits: MB_OKCANCEL | MB_ICONWARNING is 0x31, which masks to 0x30 and
// gives "warning". Other icons, the error icon among them, are reported as "none".
const char* IconName(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONWARNING: return "warning";
    case MB_ICONINFORMATION: return "information";
    default: return "none";
    }
}

json Drawn(HWND hwnd) {
    json drawn = json::array();
    for (const gdi::DrawnText& text : gdi::DrawnTexts(hwnd)) {
        drawn.push_back({{"text", ToUtf8(text.text)},
                         {"rect", Rect(text.rect)},
                         {"color", text.color},
                         {"bkcolor", text.bkcolor},
                         {"bkmode", text.bkmode},
                         {"font",
                          {{"face", text.face},
                           {"height", text.height},
                           {"weight", text.weight},
                           {"files", text.files}}}});
    }
    return drawn;
}

// Children are built before their parent's object, so a child's dump extensions run before the
// parent's. The extensions for a window run last, when its standard keys are already in place.
json Window(const user::view::WindowNode& node) {
    json children = json::array();
    for (const auto& child : node.children) {
        children.push_back(Window(child));
    }
    json object = {{"id", node.id},
                   {"class", ToUtf8(node.className)},
                   {"text", ToUtf8(node.text)},
                   {"rect", Rect(node.rect)},
                   {"style", node.style},
                   {"exstyle", node.exStyle},
                   {"visible", node.visible},
                   {"enabled", node.enabled},
                   {"focused", node.focused},
                   {"children", std::move(children)},
                   {"drawn", Drawn(node.hwnd)}};
    user::view::RunDumpExtensions(node.hwnd, node.className, object);
    return object;
}

} // namespace

std::string Dump() {
    json dump;
    user::view::WithLock([&] {
        user::view::Scene scene = user::view::CurrentScene();
        dump["caption"] = ToUtf8(scene.caption);
        // These defaults keep the keys present even when no dump section has anything to say about
        // them.
        dump["softkeys"] = json::array();
        dump["menu"] = nullptr;
        dump["menu_highlight"] = nullptr;
        if (scene.boxes.empty()) {
            dump["messagebox"] = nullptr;
        } else {
            // Only the last box in the list is described, even when several are open.
            const auto& box = scene.boxes.back();
            json buttons = json::array({"OK"});
            // Every type other than MB_OKCANCEL is listed with "OK" alone.
            if ((box.type & MB_TYPEMASK) == MB_OKCANCEL) {
                buttons.push_back("Cancel");
            }
            dump["messagebox"] = {{"caption", ToUtf8(box.caption)},
                                  {"text", ToUtf8(box.text)},
                                  {"icon", IconName(box.type)},
                                  {"buttons", buttons}};
        }
        json windows = json::array();
        for (const auto& node : user::view::WindowTree()) {
            windows.push_back(Window(node));
        }
        dump["windows"] = std::move(windows);
        user::view::RunDumpSections(scene.foreground, dump);
        // A message box covers the soft keys of the window under it with its own.
        if (!scene.boxes.empty()) {
            // Has to follow RunDumpSections, or the sections could put the covered window's soft
            // keys and menu back.
            json softkeys = json::array();
            for (const auto& button : dump["messagebox"]["buttons"]) {
                softkeys.push_back({{"text", button}, {"enabled", true}});
            }
            dump["softkeys"] = std::move(softkeys);
            dump["menu"] = nullptr;
            dump["menu_highlight"] = nullptr;
            dump["menu_depth"] = 0;
        }
    });
    // Serialised after the lock is released, from the JSON's own copies. The replace handler turns
    // invalid UTF-8 into U+FFFD where the default would throw.
    return dump.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace handset::screen
