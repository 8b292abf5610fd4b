// The ascending order in which sorted list views and list boxes keep their names.
#pragma once

#include <string_view>

namespace handset::controls {

// Compares names by the collation of the device's locale (the "locale" setting, such as
// "de" or "sv_SE"), or the root collation when it has none: accents after base letters,
// without regard to case in every script, so names that differ only in case are equal.
// Negative, 0 or positive.
int CompareNames(std::u16string_view a, std::u16string_view b);

// Where `name` goes among `count` names kept in ascending order (`nameAt(i)` gives
// the i-th): after every name that sorts before it or equal to it, so that equal
// names stay in the order they were added.
template <typename NameAt> int SortedPosition(int count, std::u16string_view name, NameAt nameAt) {
    // Names often come in order or in reverse order: the ends are looked at first.
    if (count == 0 || CompareNames(nameAt(count - 1), name) <= 0) {
        return count;
    }
    if (CompareNames(nameAt(0), name) > 0) {
        return 0;
    }
    int low = 1;
    int high = count - 1;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (CompareNames(nameAt(middle), name) <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

} // namespace handset::controls
