// Deliveries that could not be made, kept in the sending device's pending/ directory:
// one JSON file each, named so that the oldest sorts first.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>

#include <nlohmann/json.hpp>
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

// The id is not put into the JSON: the file name alone carries it. An existing file of that id is
// replaced, so this serves both adding and updating.
bool Write(const PendingDelivery& delivery, std::string* error) {
    nlohmann::json json{{"to", delivery.to},
                        {"from", delivery.from},
                        {"text", delivery.text},
                        {"submitted", delivery.submitted},
                        {"why", delivery.why}};
    // Text that is not valid UTF-8 is written with replacement characters.
    std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return WriteFile(PendingDirectory() / delivery.id, text + "\n", error);
}

// Gives nullopt for a file that cannot be read or has the wrong shape. The reason is dropped, so
// one bad file is left out of the list instead of failing it.
std::optional<PendingDelivery> Read(const fs::path& file) {
    std::string why;
    bool missing;
    std::optional<std::string> text = ReadFile(file, kMaxPendingBytes, &why, &missing);
    if (!text) {
        return std::nullopt;
    }
    // With exceptions turned off, a syntax error gives a discarded value, which the is_object()
    // test below turns away.
    nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
    auto isString = [&json](const char* key) {
        return json.contains(key) && json[key].is_string();
    };
    // is_object() has to come first, because indexing by key throws on other kinds of value such
    // as an array. A "submitted" of -1 or 1.5 is refused, since neither is an unsigned number.
    if (!json.is_object() || !isString("to") || !isString("from") || !isString("text") ||
        !isString("why") || !json.contains("submitted") ||
        !json["submitted"].is_number_unsigned()) {
        return std::nullopt;
    }
    PendingDelivery delivery;
    // The name becomes the id again, so that UpdatePending and RemovePending reach this same file.
    delivery.id = file.filename().string();
    delivery.to = json["to"].get<std::string>();
    delivery.from = json["from"].get<std::string>();
    delivery.text = json["text"].get<std::string>();
    delivery.submitted = json["submitted"].get<uint64_t>();
    delivery.why = json["why"].get<std::string>();
    return delivery;
}

} // namespace

// An id set by the caller is overwritten, and the new one is not handed back; it is learnt from
// Pending().
bool AddPending(PendingDelivery delivery, std::string* error) {
    if (device::Root().empty() || !PrepareDirectory(PendingDirectory(), error)) {
        return false;
    }
    delivery.id = NewId(delivery.submitted);
    return Write(delivery, error);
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
    if (device::Root().empty() || !IsTrustedDirectory(PendingDirectory())) {
        return pending;
    }
    std::error_code ec;
    // If the directory cannot be opened, the iterator equals the end and the list stays empty.
    for (const fs::directory_entry& item : fs::directory_iterator(PendingDirectory(), ec)) {
        std::string name = item.path().filename().string();
        if (name.front() == '.' || item.path().extension() != ".json") {
            continue; // files being written
        }
        if (std::optional<PendingDelivery> delivery = Read(item.path())) {
            pending.push_back(std::move(*delivery));
        }
    }
    // Directory iteration has no defined order; sorting by id puts the earliest submission first.
    std::sort(pending.begin(), pending.end(),
              [](const PendingDelivery& a, const PendingDelivery& b) { return a.id < b.id; });
    return pending;
}

PendingLock::PendingLock() {
    // A device that never kept a delivery has nothing to lock.
    if (!device::Root().empty() && IsTrustedDirectory(PendingDirectory())) {
        lock_ = std::make_unique<DirectoryLock>(PendingDirectory());
    }
}

PendingLock::~PendingLock() = default;

} // namespace handset::network
