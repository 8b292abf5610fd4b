#include "collate.h"

#include <unicode/ucol.h>

#include <map>
#include <mutex>
#include <string>

#include "handset/device_root.h"

namespace handset::controls {

namespace {

struct CloseCollator {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CloseCollator>;

// The collator of `locale` (the root collation for an empty or unknown one), comparing
// base letters and accents but not case: names that differ only in case are equal.
Collator Open(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open(locale.c_str(), &status));
    if (U_FAILURE(status))
        return nullptr;
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    return collator;
}

std::mutex& CollatorLock() {
    static std::mutex& lock = *new std::mutex;
    return lock;
}

// The collator of the device's "locale" setting, opened once per device root and locale.
UCollator* DeviceCollator() {
    static auto& collators = *new std::map<std::string, Collator>;
    static const std::filesystem::path* root = nullptr;
    static UCollator* current = nullptr;
    const std::filesystem::path& now = device::Root();
    if (root != &now || !current) {
        const std::string locale = device::Setting("locale", "");
        auto it = collators.find(locale);
        if (it == collators.end())
            it = collators.emplace(locale, Open(locale)).first;
        current = it->second.get();
        root = &now;
    }
    return current;
}

} // namespace

int CompareNames(std::u16string_view a, std::u16string_view b) {
    {
        std::lock_guard lock(CollatorLock());
        if (UCollator* collator = DeviceCollator()) {
            return ucol_strcoll(
                collator, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
        }
    }
    // Without a collator, code units in order.
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

} // namespace handset::controls
