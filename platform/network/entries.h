// The entries of a network directory: one file per number naming a device root.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "handset/network.h"

namespace handset::network {

// The device's settings of the network: its number, its directory (absent: the default)
// and "no" once it has left.
inline constexpr std::string_view kOwnNumberKey = "own_number";
inline constexpr std::string_view kNetworkKey = "network";
inline constexpr std::string_view kMemberKey = "network_member";

// The entry of `number` in `directory`, checked: absent when there is none.
std::optional<Entry> ReadEntry(const std::filesystem::path& directory, const std::string& number);

// The entry of `number` names the current device from now on. Caller holds the lock.
bool WriteEntry(const std::filesystem::path& directory, const std::string& number,
                std::string* error);
// Removes the entry of `number` when it names the current device. Caller holds the lock.
void RemoveOwnEntry(const std::filesystem::path& directory, const std::string& number);

} // namespace handset::network
