// The handset of a Session as the window module sees it (window_front_end.h).
#pragma once

#include <filesystem>
#include <string>

#include "session.h"
#include "window_front_end.h"

namespace vantorel {

// The window's title: "Vantorel - NAME", NAME being the device directory's name, so
// that two handsets can be told apart.
std::string WindowTitle(const std::filesystem::path& device);

// The handset of a Session, for the window.
class SessionWindowHost final : public WindowHost {
  public:
    explicit SessionWindowHost(Session& session) : session_(session) {}

    void Press(UINT vk) override;
    void Type(const std::string& utf8) override;
    bool Running() override;
    int End(bool powerOff) override;
    [[noreturn]] void DisplayLost(const std::string& why) override;
    uint64_t ScreenGeneration() override;
    handset::gdi::Surface Screen() override;
    handset::gdi::Surface KeyLegend(int scale) override;
    handset::gdi::Surface KeyLabel(std::u16string_view label, std::u16string_view letters,
                                   int width, int height, int scale) override;

  private:
    Session& session_;
};

} // namespace vantorel
