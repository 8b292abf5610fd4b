// The device root: one host directory that holds one handset.
//
//   fs/        the handset's file system ("\Program Files\Vantorel\x" -> fs/Program Files/Vantorel/x)
//   store.db   messaging store      sim.db   SIM card      contacts.db   contacts
//   run/       (mode 0700) instance locks and the control socket of a running handset
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace handset::device {

// Makes `root` the current device (creating fs/ and run/ when missing). Must be
// called before any platform call that touches files, named objects or the clock.
void SetRoot(const std::filesystem::path& root);
const std::filesystem::path& Root();

// The default device root: $XDG_DATA_HOME/vantorel/device or ~/.local/share/vantorel/device.
std::filesystem::path DefaultRoot();

// Maps a handset path ("\Program Files\Vantorel\maillist.dat", forward slashes accepted)
// to the host path inside fs/. Absent when the path would leave fs/ ("..", a drive
// letter, a host absolute path smuggled through, an embedded NUL).
std::optional<std::filesystem::path> MapPath(std::u16string_view devicePath);

// Device settings, kept in settings.ini at the root as key=value lines
// ("own_number=+15550100"). Absent keys give the fallback.
std::string Setting(std::string_view key, std::string_view fallback);
void SetSetting(std::string_view key, std::string_view value);

}  // namespace handset::device
