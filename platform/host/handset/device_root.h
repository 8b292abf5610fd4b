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

// Makes `root` the current device. A missing or empty root is made the user's alone
// (mode 0700); fs/ and run/ are made with mode 0700 when missing, and must be
// directories of this user, not links (an existing run/ is brought back to 0700).
// Must be called before any platform call that touches files or named objects.
// False (with `error` when not null) when that cannot be had; the current device is
// then unchanged.
bool SetRoot(const std::filesystem::path& root, std::string* error = nullptr);
// The current device root as an absolute path; empty before the first SetRoot. The
// reference stays valid for the life of the process.
const std::filesystem::path& Root();

// The default device root: $XDG_DATA_HOME/vantorel/device or ~/.local/share/vantorel/device.
std::filesystem::path DefaultRoot();

// Whether MapPath follows a link that is the path's last component: a file is read and
// written through such a link, but deleting or renaming it works on the link itself.
enum class LastLink { Follow, Keep };

// Maps a handset path ("\Program Files\Vantorel\maillist.dat", forward slashes accepted)
// to the host path inside fs/. Every handset path is taken from the device's top, so
// "/etc/passwd" is fs/etc/passwd. Links on the way are resolved, and the path given
// names no link but (with LastLink::Keep) its last component. Absent when a component
// is "." or "..", holds a ':' (a drive letter or a stream) or a NUL, when the text is
// not valid UTF-16, when a link leads outside fs/ (errno EACCES) or loops, or before
// SetRoot.
std::optional<std::filesystem::path> MapPath(std::u16string_view devicePath,
                                             LastLink last = LastLink::Follow);

// A database file at the top of a device root ("store.db", "sim.db", "contacts.db"):
// refused when it is a link or anything but a regular file, and created empty for the
// user alone (mode 0600) when missing, so that the database never reaches outside the
// device and never opens for other users. Gives root / name, or absent with a one-line
// `error`. Every service that keeps a database calls this before opening it.
std::optional<std::filesystem::path> DeviceDatabaseFile(const std::filesystem::path& root,
                                                        std::string_view name, std::string* error);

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
