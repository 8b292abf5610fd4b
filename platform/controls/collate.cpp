#include "collate.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "handset/device_root.h"
#include "icu_library.h"

namespace handset::controls {

namespace {

using crt::Icu;

struct CloseCollator {
    void operator()(UCollator* collator) const { Icu().ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CloseCollator>;

// The collator of `locale` (the root collation for an empty or unknown one), comparing
// base letters and accents but not case: names that differ only in case are equal.
Collator Open(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(Icu().ucol_open(locale.c_str(), &status));
    if (U_FAILURE(status))
        return nullptr;
    Icu().ucol_setStrength(collator.get(), UCOL_SECONDARY);
    return collator;
}

std::mutex& CollatorLock() {
    static std::mutex& lock = *new std::mutex;
    return lock;
}

// The device's "locale" setting, read once per device root, and its collator, opened
// the first time a comparison needs it: names of plain letters under the root collation
// never do, so sorting them loads no collation at all.
struct DeviceOrder {
    std::string locale; // empty: the root collation
    bool opened = false;
    UCollator* collator = nullptr; // once opened; null when it cannot be
};

DeviceOrder& CurrentOrder() {
    static DeviceOrder order;
    static const std::filesystem::path* root = nullptr;
    const std::filesystem::path& now = device::Root();
    if (root != &now) {
        order = {device::Setting("locale", "")};
        root = &now;
    }
    return order;
}

UCollator* OpenedCollator(DeviceOrder& order) {
    static auto& collators = *new std::map<std::string, Collator>;
    if (!order.opened) {
        auto it = collators.find(order.locale);
        if (it == collators.end())
            it = collators.emplace(order.locale, Open(order.locale)).first;
        order.collator = it->second.get();
        order.opened = true;
    }
    return order.collator;
}

// Letters folded to lower case, digits and spaces: the characters whose root order is
// their code order once folded (space, then digits, then letters, case not counted).
bool IsPlainUnit(char16_t unit) {
    return unit == u' ' || (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
           (unit >= u'A' && unit <= u'Z');
}

char16_t Folded(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// The root collation's answer for names of plain units only, without asking it: most
// names are such, and a sorted list of many compares them often. Absent for any other.
std::optional<int> ComparePlain(std::u16string_view a, std::u16string_view b) {
    const size_t shared = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i < shared; ++i) {
        if (!IsPlainUnit(a[i]) || !IsPlainUnit(b[i]))
            return std::nullopt;
        if (Folded(a[i]) != Folded(b[i]))
            break;
    }
    for (size_t j = i; j < a.size(); ++j) {
        if (!IsPlainUnit(a[j]))
            return std::nullopt;
    }
    for (size_t j = i; j < b.size(); ++j) {
        if (!IsPlainUnit(b[j]))
            return std::nullopt;
    }
    if (i < shared)
        return Folded(a[i]) < Folded(b[i]) ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

int CompareNames(std::u16string_view a, std::u16string_view b) {
    {
        std::lock_guard lock(CollatorLock());
        DeviceOrder& order = CurrentOrder();
        if (order.locale.empty()) {
            if (std::optional<int> plain = ComparePlain(a, b))
                return *plain;
        }
        if (UCollator* collator = OpenedCollator(order)) {
            return Icu().ucol_strcoll(
                collator, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
        }
    }
    // Without a collator, code units in order.
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

} // namespace handset::controls
