// The handset's screen: 176 x 220 pixels, composed of the caption bar (y 0..20, the
// foreground top-level window's text), the top-level windows back to front, the soft-key
// bar and popup menus drawn by the shell's painters, then the message boxes.
#pragma once

#include <filesystem>
#include <string>

#include "handset/surface.h"

namespace handset::screen {

constexpr int kWidth = 176;
constexpr int kHeight = 220;
constexpr int kCaptionHeight = 20;
constexpr int kSoftKeyTop = 200;
constexpr RECT kClientArea{0, kCaptionHeight, kWidth, kSoftKeyTop};

// The screen as it is now. Only what changed since the last call is composed again.
gdi::Surface Compose();

// The same, with every part of the screen composed again: what Compose() must show.
gdi::Surface ComposeEverything();

// Counts changes of what the screen shows: compose again when it moved.
uint64_t Generation();

// Composes the screen and writes it as a PNG, each pixel `scale` x `scale`.
bool Screenshot(const std::filesystem::path& png, int scale = 1);

} // namespace handset::screen
