// Reading, checking and writing the entries of a network directory. An entry is trusted
// only when the user alone could have written it and it names one of the user's device
// roots that still answers to the number and is still on this network.
#include "entries.h"

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "handset/device_root.h"
#include "private_files.h"

namespace handset::network {
namespace {

namespace fs = std::filesystem;

// Passed to ReadFile as the size limit, as an entry holds little more than one path.
constexpr size_t kMaxEntryBytes = 4096;

// Marks an entry that exists but does not count, keeping its number and device so callers can
// still see what it names.
Entry Ignored(Entry entry, std::string why) {
    entry.state = Entry::State::Ignored;
    entry.why = std::move(why);
    return entry;
}

// Used when the device root or its store.db no longer exists, as distinct from one that is there
// but fails a check.
Entry Gone(Entry entry, std::string why) {
    entry.state = Entry::State::Gone;
    entry.why = std::move(why);
    return entry;
}

// Whether `path` is there and this user's, of the kind asked for.
enum class Found { Yours, Missing, NotYours };

// A directory may be reached through a link, since stat follows it and judges the target.
// Ownership is compared with the effective user.
Found Check(const fs::path& path, bool directory) {
    struct stat status;
    // The store itself must not be a link: the delivery would write where it points.
    int rc = directory ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
    if (rc != 0) {
        // Only ENOENT means missing. Other failures, such as a denied search permission, count as
        // not yours.
        return errno == ENOENT ? Found::Missing : Found::NotYours;
    }
    bool kind = directory ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
    return kind && status.st_uid == geteuid() ? Found::Yours : Found::NotYours;
}

Entry CheckDevice(const fs::path& directory, Entry entry) {
    const fs::path& device = entry.device;
    if (!device.is_absolute()) {
        return Ignored(std::move(entry), "not an absolute path");
    }
    switch (Check(device, true)) {
    case Found::Missing: return Gone(std::move(entry), "the device root is gone");
    case Found::NotYours: return Ignored(std::move(entry), "not a device root of this user");
    case Found::Yours: break;
    }
    // Every device root has its run/ from the first start on.
    if (Check(device / "run", true) != Found::Yours) {
        return Ignored(std::move(entry), "not a device root of this user");
    }
    switch (Check(device / "store.db", false)) {
    case Found::Missing: return Gone(std::move(entry), "the device has no store.db");
    case Found::NotYours: return Ignored(std::move(entry), "not a device root of this user");
    case Found::Yours: break;
    }
    if (device::SettingOf(device, kMemberKey, "yes") == "no") {
        return Ignored(std::move(entry), "the device left the network");
    }
    std::string network = device::SettingOf(device, kNetworkKey, "");
    if (!SameDirectory(network.empty() ? DefaultDirectory() : fs::path(network), directory)) {
        return Ignored(std::move(entry), "the device is on another network");
    }
    std::string number = OwnNumberOf(device);
    if (number != entry.number) {
        return Ignored(std::move(entry), "the device's number is now " + number);
    }
    entry.state = Entry::State::Live;
    return entry;
}

} // namespace

// Returns nothing only when the file is missing. An unreadable or malformed entry comes back as
// Ignored with the reason, so it can be reported.
std::optional<Entry> ReadEntry(const fs::path& directory, const std::string& number) {
    Entry entry;
    entry.number = number;
    std::string why;
    bool missing = false;
    std::optional<std::string> text = ReadFile(directory / number, kMaxEntryBytes, &why, &missing);
    if (missing) {
        return std::nullopt;
    }
    if (!text) {
        return Ignored(std::move(entry), why);
    }
    // With exceptions turned off, bad JSON gives a discarded value, which the is_object test below
    // turns away.
    nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object() || !json.contains("device") || !json["device"].is_string()) {
        return Ignored(std::move(entry), "not an entry of the network");
    }
    entry.device = json["device"].get<std::string>();
    return CheckDevice(directory, std::move(entry));
}

bool WriteEntry(const fs::path& directory, const std::string& number, std::string* error) {
    std::error_code ec;
    // Resolves links and dot segments, so the entry does not depend on how the root was spelled.
    fs::path device = fs::weakly_canonical(device::Root(), ec);
    if (ec) {
        *error = device::Root().string() + ": " + ec.message();
        return false;
    }
    nlohmann::json json{{"device", device.string()}};
    return WriteFile(directory / number, json.dump() + "\n", error);
}

void RemoveOwnEntry(const fs::path& directory, const std::string& number) {
    std::optional<Entry> entry = ReadEntry(directory, number);
    // The state is deliberately not looked at. After a number change the old entry reads as
    // Ignored, yet it still names this device and has to go.
    if (entry && IsCurrentDevice(entry->device)) {
        std::error_code ignored;
        fs::remove(directory / number, ignored);
    }
}

bool IsCurrentDevice(const fs::path& device) {
    // An entry that could not be parsed has an empty device, which must not match anything.
    return !device.empty() && !device::Root().empty() && SameDirectory(device, device::Root());
}

// An absent result means failure with `error` set. A network directory that does not exist yet is
// an empty list instead.
std::optional<std::vector<Entry>> Entries(std::string* error) {
    fs::path directory = Directory();
    std::vector<Entry> entries;
    std::error_code ec;
    if (!fs::exists(directory, ec)) {
        return entries;
    }
    if (!IsTrustedDirectory(directory)) {
        *error = directory.string() + " is not this user's alone";
        return std::nullopt;
    }
    for (const fs::directory_entry& item : fs::directory_iterator(directory, ec)) {
        std::string name = item.path().filename().string();
        if (!IsValidNumber(name)) {
            continue; // the lock and files being written
        }
        // A file removed between the listing and this read is simply left out. Ignored and Gone
        // entries are kept in the list.
        if (std::optional<Entry> entry = ReadEntry(directory, name)) {
            entries.push_back(std::move(*entry));
        }
    }
    // If the directory cannot be opened, the iterator starts at its end and the loop is skipped,
    // so the error shows up only here.
    if (ec) {
        *error = directory.string() + ": " + ec.message();
        return std::nullopt;
    }
    // Directory order is unspecified. Numbers compare as text, so those with a leading + come
    // before those starting with a digit.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.number < b.number; });
    return entries;
}

// The number is used as a file name, so it must pass IsValidNumber first, and it is not normalized
// here. The entry found may be in any state: callers that need a reachable device must check for
// Live.
std::optional<Entry> Lookup(std::string_view number) {
    fs::path directory = Directory();
    std::string name(number);
    if (!IsValidNumber(name) || !IsTrustedDirectory(directory)) {
        return std::nullopt;
    }
    return ReadEntry(directory, name);
}

} // namespace handset::network
