#include "collate.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "handset/device_root.h"
#include "icu_library.h"

namespace handset::controls {

// The device's "locale" setting, read once per device root on each thread, and its
// collator, opened the first time a comparison needs it: names of plain letters under the
// root collation never do, so sorting them loads no collation at all.
struct DeviceOrder {
    std::string locale; // empty: the root collation
    bool opened = false;
    UCollator* collator = nullptr; // once opened; null when it cannot be
};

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

// Each thread keeps its own, so that names of plain letters are compared without a lock.
DeviceOrder& CurrentOrder() {
    thread_local DeviceOrder order;
    thread_local const std::filesystem::path* root = nullptr;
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
// The key of each such ASCII unit, 0 for every other.
constexpr std::array<char16_t, 128> kPlainKeys = [] {
    std::array<char16_t, 128> keys{};
    keys[u' '] = u' ';
    for (char16_t unit = u'0'; unit <= u'9'; ++unit)
        keys[unit] = unit;
    for (char16_t unit = u'a'; unit <= u'z'; ++unit)
        keys[unit] = keys[unit - u'a' + u'A'] = unit;
    return keys;
}();

char16_t PlainKey(char16_t unit) {
    return unit < kPlainKeys.size() ? kPlainKeys[unit] : 0;
}

bool AllPlain(std::u16string_view text) {
    for (char16_t unit : text) {
        if (PlainKey(unit) == 0)
            return false;
    }
    return true;
}

// The root collation's answer for names of plain units only, without asking it: most
// names are such, and a sorted list of many compares them often. Absent for any other.
std::optional<int> ComparePlain(std::u16string_view a, std::u16string_view b) {
    const size_t shared = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < shared && a[i] == b[i] && PlainKey(a[i]) != 0)
        ++i;
    if (!AllPlain(a.substr(i)) || !AllPlain(b.substr(i)))
        return std::nullopt;
    // Past the units they share, the first whose keys differ decides.
    for (; i < shared; ++i) {
        const char16_t ka = PlainKey(a[i]);
        const char16_t kb = PlainKey(b[i]);
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

NameComparer::NameComparer() : order_(&CurrentOrder()) {}

int NameComparer::operator()(std::u16string_view a, std::u16string_view b) const {
    if (order_->locale.empty()) {
        if (std::optional<int> plain = ComparePlain(a, b))
            return *plain;
    }
    std::lock_guard lock(CollatorLock());
    if (UCollator* collator = OpenedCollator(*order_)) {
        return Icu().ucol_strcoll(
            collator, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
            reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
    }
    // Without a collator, code units in order.
    return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

int CompareNames(std::u16string_view a, std::u16string_view b) {
    return NameComparer()(a, b);
}

} // namespace handset::controls
