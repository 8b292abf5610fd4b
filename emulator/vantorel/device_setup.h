// Getting the device root ready before the handset starts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vantorel {

// Creates the device root when missing and makes its message store and SIM card; a store
// or card made now is filled with the demonstration handset's when `demo` is set. False
// (with `error`) when the directory, the store or the card cannot be made or filled.
bool PrepareDevice(const std::filesystem::path& root, bool demo, std::string* error);

// Joins the prepared device's network (`network` when given, remembered from now on) and
// delivers what its earlier Sends left pending. A device that cannot join runs alone:
// false, and `warning` says why and what to do.
bool JoinNetwork(const std::optional<std::filesystem::path>& network, std::string* warning);

} // namespace vantorel
