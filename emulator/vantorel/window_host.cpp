/*
 * Passes the window's calls on to the session, the screen and the key drawing. Input and ending go
 * through the session and its lock, while the screen is read without it, so drawing need not wait
 * for a running command.
 */
#include "window_host.h"

#include <cstdio>
#include <cstdlib>

#include "handset/control_socket.h"
#include "handset/screen.h"
#include "key_legend.h"

namespace vantorel {

std::string WindowTitle(const std::filesystem::path& device) {
    std::filesystem::path name = device.filename();
    if (name.empty()) {
        // A path ending in "/" has an empty filename: "devices/phone/" has the parent
        // "devices/phone", which gives "phone".
        name = device.parent_path().filename();
    }
    return "Vantorel - " + name.string();
}

void SessionWindowHost::Press(UINT vk) {
    session_.Press(vk);
}

void SessionWindowHost::Type(const std::string& utf8) {
    session_.Type(utf8);
}

bool SessionWindowHost::Running() {
    return session_.Running();
}

int SessionWindowHost::End(bool powerOff) {
    return session_.Finish(powerOff ? std::chrono::milliseconds(0) : handset::Driver::kIdleBound);
}

void SessionWindowHost::DisplayLost(const std::string& why) {
    // A request under way ends first, so that nothing waits on the session.
    session_.PowerOff();
    // PowerOff takes no session lock and so can end the request that holds it; Finish then gets
    // the lock.
    session_.Finish(handset::Driver::kIdleBound);
    handset::control::StopServer();
    std::fprintf(stderr, "vantorel: %s; the handset was powered off\n", why.c_str());
    std::fflush(stderr);
    // The window's libraries are mid-call and cannot be shut down: end here.
    std::_Exit(1);
}

uint64_t SessionWindowHost::ScreenGeneration() {
    return handset::screen::Generation();
}

handset::gdi::Surface SessionWindowHost::Screen() {
    return handset::screen::Compose();
}

handset::gdi::Surface SessionWindowHost::KeyLegend(int scale) {
    // Qualified because the member of the same name would hide the free function.
    return vantorel::KeyLegend(scale);
}

handset::gdi::Surface SessionWindowHost::KeyLabel(std::u16string_view label,
                                                  std::u16string_view letters, int width,
                                                  int height, int scale) {
    return vantorel::KeyLabel(label, letters, width, height, scale);
}

} // namespace vantorel
