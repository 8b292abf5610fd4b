// Deliveries that could not be made, kept in the sending device's pending/ directory:
// one JSON file each, named so that the oldest sorts first.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "handset/device_root.h"
#include "handset/network.h"
#include "private_files.h"

namespace handset::network {
namespace {

namespace fs = std::filesystem;

// A message text is at most a few thousand characters.
constexpr size_t kMaxPendingBytes = 64 * 1024;

fs::path PendingDirectory() {
    return device::Root() / "pending";
}

// The time is padded to 20 digits, the length of the largest uint64_t, so comparing names as text
// compares times as numbers: 5 gives "00000000000000000005-..." and 12 gives
// "00000000000000000012-...". The process id and the counter keep two deliveries of the same time
// apart.
std::string NewId(uint64_t submitted) {
    static std::atomic<unsigned> made{0};
    char name[64];
    std::snprintf(name, sizeof name, "%020llu-%d-%u.json",
                  static_cast<unsigned long long>(submitted), static_cast<int>(getpid()),
                  made.fetch_add(1));
    return name;
}

// Whether the device's pending/ is its own directory: never a link that would send the
// deliveries' files somewhere else.
bool IsOwnPendingDirectory(std::string* why) {
    struct stat status;
    if (lstat(PendingDirectory().c_str(), &status) != 0) {
        *why = PendingDirectory().string() + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        *why = PendingDirectory().string() + " is a link; the device's directories must be its own";
        return false;
    }
    return true;
}

bool Write(const PendingDelivery& delivery, std::string* error) {
    nlohmann::json json{{"to", delivery.to},
                        {"from", delivery.from},
                        {"text", delivery.text},
                        {"submitted", delivery.submitted},
                        {"why", delivery.why}};
    if (delivery.unconfirmed) {
        json["unconfirmed"] = true;
    }
    // Text that is not valid UTF-8 is written with replacement characters.
    std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return WriteFile(PendingDirectory() / delivery.id, text + "\n", error);
}

std::optional<PendingDelivery> Read(const fs::path& file) {
    std::string why;
    bool missing;
    std::optional<std::string> text = ReadFile(file, kMaxPendingBytes, &why, &missing);
    if (!text) {
        return std::nullopt;
    }
    nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
    auto isString = [&json](const char* key) {
        return json.contains(key) && json[key].is_string();
    };
    if (!json.is_object() || !isString("to") || !isString("from") || !isString("text") ||
        !isString("why") || !json.contains("submitted") ||
        !json["submitted"].is_number_unsigned() ||
        (json.contains("unconfirmed") && !json["unconfirmed"].is_boolean())) {
        return std::nullopt;
    }
    PendingDelivery delivery;
    delivery.id = file.filename().string();
    delivery.to = json["to"].get<std::string>();
    delivery.from = json["from"].get<std::string>();
    delivery.text = json["text"].get<std::string>();
    delivery.submitted = json["submitted"].get<uint64_t>();
    delivery.why = json["why"].get<std::string>();
    delivery.unconfirmed = json.value("unconfirmed", false);
    return delivery;
}

} // namespace

bool PreparePending(std::string* error) {
    if (device::Root().empty()) {
        *error = "no device";
        return false;
    }
    // Checked before and after: PrepareDirectory follows a link to a directory.
    std::error_code ec;
    bool present = fs::symlink_status(PendingDirectory(), ec).type() != fs::file_type::not_found;
    return (!present || IsOwnPendingDirectory(error)) &&
           PrepareDirectory(PendingDirectory(), error) && IsOwnPendingDirectory(error);
}

bool AddPending(PendingDelivery* delivery, std::string* error) {
    if (!PreparePending(error)) {
        return false;
    }
    delivery->id = NewId(delivery->submitted);
    return Write(*delivery, error);
}

// Needs a delivery that came from Pending(), with its id unchanged. The file keeps its name and so
// its place in the order.
bool UpdatePending(const PendingDelivery& delivery) {
    std::string ignored;
    return Write(delivery, &ignored);
}

// False also when no such file exists, for instance when it was removed before.
bool RemovePending(const std::string& id) {
    std::error_code ec;
    return fs::remove(PendingDirectory() / id, ec);
}

std::vector<PendingDelivery> Pending() {
    std::vector<PendingDelivery> pending;
    std::string why;
    if (device::Root().empty() || !IsTrustedDirectory(PendingDirectory()) ||
        !IsOwnPendingDirectory(&why)) {
        return pending;
    }
    std::error_code ec;
    for (const fs::directory_entry& item : fs::directory_iterator(PendingDirectory(), ec)) {
        std::string name = item.path().filename().string();
        if (name.front() == '.' || item.path().extension() != ".json") {
            continue; // files being written
        }
        if (std::optional<PendingDelivery> delivery = Read(item.path())) {
            pending.push_back(std::move(*delivery));
        }
    }
    std::sort(pending.begin(), pending.end(),
              [](const PendingDelivery& a, const PendingDelivery& b) { return a.id < b.id; });
    return pending;
}

PendingLock::PendingLock() {
    // A device that never kept a delivery has nothing to lock.
    std::string why;
    if (!device::Root().empty() && IsTrustedDirectory(PendingDirectory()) &&
        IsOwnPendingDirectory(&why)) {
        lock_ = std::make_unique<DirectoryLock>(PendingDirectory());
    }
}

PendingLock::~PendingLock() = default;

} // namespace handset::network
