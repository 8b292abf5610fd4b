// Which network a device is on, and joining, leaving and changing its number there.
// Every change of an entry happens under the directory's lock, so two devices claiming
// one number cannot both win.
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

#include "entries.h"
#include "handset/device_root.h"
#include "handset/network.h"
#include "private_files.h"

namespace handset::network {
namespace {

namespace fs = std::filesystem;

bool Fail(std::string* error, std::string text) {
    *error = std::move(text);
    return false;
}

bool Remember(std::string_view key, std::string_view value, std::string* error) {
    if (device::Setting(key, "") == value) {
        return true;
    }
    errno = 0; // SetSetting leaves the system's reason when the file cannot be written
    if (device::SetSetting(key, value)) {
        return true;
    }
    const std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : "";
    return Fail(error, "cannot write the settings of " + device::Root().string() + reason);
}

// Claims `number` for the current device, refused when a live device of the network
// holds it. Caller holds the lock.
bool Claim(const fs::path& directory, const std::string& number, std::string* error) {
    std::optional<Entry> entry = ReadEntry(directory, number);
    if (entry && entry->state == Entry::State::Live) {
        if (IsCurrentDevice(entry->device)) {
            return true;
        }
        return Fail(error, "the number " + number + " belongs to the device " +
                               entry->device.string() + " on the network " + directory.string());
    }
    return WriteEntry(directory, number, error);
}

// The first number from kDefaultOwnNumber up that no other live device of the network
// holds, so that every new device can be reached at once. Caller holds the lock.
std::optional<std::string> FirstFreeNumber(const fs::path& directory) {
    constexpr long kFirst = 15550100;
    constexpr long kLast = 15559999;
    for (long candidate = kFirst; candidate <= kLast; ++candidate) {
        std::string number = "+" + std::to_string(candidate);
        std::optional<Entry> entry = ReadEntry(directory, number);
        if (!entry || entry->state != Entry::State::Live || IsCurrentDevice(entry->device)) {
            return number;
        }
    }
    return std::nullopt;
}

// A device that was never given a number takes the first free one when it first joins.
bool ClaimOwnNumber(const fs::path& directory, std::string* error) {
    if (device::Setting(kOwnNumberKey, "").empty()) {
        std::optional<std::string> number = FirstFreeNumber(directory);
        if (!number) {
            return Fail(error, "no number is free on the network " + directory.string());
        }
        if (!Remember(kOwnNumberKey, *number, error)) {
            return false;
        }
    }
    return Claim(directory, OwnNumber(), error);
}

// Runs `change` on the device's network directory, made when missing, under its lock.
bool ChangeEntries(const std::function<bool(const fs::path&)>& change, std::string* error) {
    fs::path directory = Directory();
    if (!PrepareDirectory(directory, error)) {
        return false;
    }
    DirectoryLock lock(directory);
    if (!lock.Held()) {
        return Fail(error, "cannot lock the network " + directory.string());
    }
    return change(directory);
}

} // namespace

fs::path DefaultDirectory() {
    return device::DefaultRoot().parent_path() / "network";
}

fs::path Directory() {
    std::string remembered = device::Setting(kNetworkKey, "");
    return remembered.empty() ? DefaultDirectory() : fs::path(remembered);
}

bool IsMember() {
    return device::Setting(kMemberKey, "yes") != "no";
}

bool UseDirectory(const fs::path& directory, std::string* error) {
    std::error_code ec;
    fs::path absolute = fs::weakly_canonical(fs::absolute(directory, ec), ec);
    if (ec || absolute.empty()) {
        return Fail(error, "cannot use the network " + directory.string());
    }
    // A directory the device could not join is not remembered.
    if (!PrepareDirectory(absolute, error)) {
        return false;
    }
    fs::path current = Directory();
    if (!SameDirectory(current, absolute) && IsMember() && IsTrustedDirectory(current)) {
        DirectoryLock lock(current);
        RemoveOwnEntry(current, OwnNumber());
    }
    // Being given a network is asking to be on it.
    return Remember(kNetworkKey, absolute.string(), error) && Remember(kMemberKey, "yes", error);
}

bool Join(std::string* error) {
    return ChangeEntries(
        [error](const fs::path& directory) {
            return ClaimOwnNumber(directory, error) && Remember(kMemberKey, "yes", error);
        },
        error);
}

bool JoinOnStart(const std::optional<fs::path>& given, std::string* error) {
    if (given) {
        return UseDirectory(*given, error) && Join(error);
    }
    return !IsMember() || Join(error);
}

bool Leave(std::string* error) {
    fs::path directory = Directory();
    if (IsTrustedDirectory(directory)) {
        DirectoryLock lock(directory);
        RemoveOwnEntry(directory, OwnNumber());
    }
    return Remember(kMemberKey, "no", error);
}

bool SetOwnNumber(std::string_view text, std::string* error) {
    std::string number = NormalizeNumber(text);
    if (!IsValidNumber(number)) {
        return Fail(error, "\"" + std::string(text) +
                               "\" is not a phone number (digits with an optional leading +)");
    }
    if (!IsMember()) {
        return Remember(kOwnNumberKey, number, error);
    }
    return ChangeEntries(
        [&number, error](const fs::path& directory) {
            std::string old = OwnNumber();
            if (!Claim(directory, number, error)) {
                return false;
            }
            bool remembered = Remember(kOwnNumberKey, number, error);
            if (number != old) {
                RemoveOwnEntry(directory, remembered ? old : number);
            }
            return remembered;
        },
        error);
}

bool Registered() {
    if (!IsMember()) {
        return false;
    }
    std::optional<Entry> entry = Lookup(OwnNumber());
    return entry && entry->state == Entry::State::Live && IsCurrentDevice(entry->device);
}

} // namespace handset::network
