// The device root: one host directory that holds one handset.
//
//   fs/        the handset's file system ("\Program Files\Vantorel\x" -> fs/Program Files/Vantorel/x)
//   store.db   messaging store      sim.db   SIM card      contacts.db   contacts
//   run/       (mode 0700) instance locks and the control socket of a running handset
//   settings.ini   the device's settings      pending/   (0700) deliveries not yet made
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace handset::device {

// Makes `root` the current device (creating fs/ and run/ when missing; run/ gets mode
// 0700). Must be called before any platform call that touches files or named objects.
// False when the directories cannot be made; the current device is then unchanged.
bool SetRoot(const std::filesystem::path& root);
// The current device root as an absolute path; empty before the first SetRoot. The
// reference stays valid for the life of the process.
const std::filesystem::path& Root();

// The default device root: $XDG_DATA_HOME/vantorel/device or ~/.local/share/vantorel/device.
std::filesystem::path DefaultRoot();

// Maps a handset path ("\Program Files\Vantorel\maillist.dat", forward slashes accepted)
// to the host path inside fs/. Every handset path is taken from the device's top, so
// "/etc/passwd" is fs/etc/passwd. Absent when a component is "." or "..", holds a ':'
// (a drive letter or a stream) or a NUL, when the text is not valid UTF-16, or before
// SetRoot.
std::optional<std::filesystem::path> MapPath(std::u16string_view devicePath);

// Device settings, kept in settings.ini at the root as key=value lines
// ("own_number=+15550100"). Absent keys give the fallback. SetSetting is false when the
// key is empty or holds '=', when either holds a line break or a NUL, or when the file
// cannot be written.
std::string Setting(std::string_view key, std::string_view fallback);
bool SetSetting(std::string_view key, std::string_view value);
// A setting of another device root (a device of the network), read the same way.
std::string SettingOf(const std::filesystem::path& root, std::string_view key,
                      std::string_view fallback);

}  // namespace handset::device
