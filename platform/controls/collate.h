// The ascending order in which sorted list views and list boxes keep their names.
#pragma once

#include <string_view>

namespace handset::controls {

struct DeviceOrder;

// Compares names by the collation of the device's locale (the "locale" setting, such as
// "de" or "sv_SE"), or the root collation when it has none: accents after base letters,
// without regard to case in every script, so names that differ only in case are equal.
// Answers negative, 0 or positive. It looks the device's order up once for as long as
// it lives, so that a search comparing many names does so once.
class NameComparer {
  public:
    NameComparer();
    int operator()(std::u16string_view a, std::u16string_view b) const;

  private:
    DeviceOrder* order_;
};

// One comparison, as NameComparer makes it.
int CompareNames(std::u16string_view a, std::u16string_view b);

// Where `name` goes among `count` names kept in ascending order (`nameAt(i)` gives
// the i-th): after every name that sorts before it or equal to it, so that equal
// names stay in the order they were added. Names often come in order or in reverse
// order, so the ends are looked at first: the front first when `frontFirst` says the
// last name went there.
template <typename NameAt>
int SortedPosition(int count, std::u16string_view name, NameAt nameAt, bool frontFirst = false) {
    if (count == 0) {
        return 0;
    }
    const NameComparer compare;
    auto goesLast = [&] { return compare(nameAt(count - 1), name) <= 0; };
    auto goesFirst = [&] { return compare(nameAt(0), name) > 0; };
    if (frontFirst ? goesFirst() : goesLast()) {
        return frontFirst ? 0 : count;
    }
    if (frontFirst ? goesLast() : goesFirst()) {
        return frontFirst ? count : 0;
    }
    int low = 1;
    int high = count - 1;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (compare(nameAt(middle), name) <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

} // namespace handset::controls
