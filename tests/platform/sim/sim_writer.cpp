// Changes a device's SIM card from a process of its own, as the device console does, and
// prints each change as the SIM Manager announces it ("stored -1", "deleted 7").
//
//   sim_writer ROOT burst N     N changes: stores in the first free location, stores at
//                               a named location, deletions, in a fixed pattern
#include <iostream>
#include <string>

#include "handset/sim_card.h"

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[2]) != "burst") {
        std::cerr << "usage: sim_writer ROOT burst N\n";
        return 2;
    }
    std::string error;
    auto card = handset::sim::SimCard::Open(argv[1], &error);
    if (!card) {
        std::cerr << error << "\n";
        return 1;
    }
    const int count = std::stoi(argv[3]);
    int last = 0;
    for (int i = 1; i <= count; ++i) {
        bool ok;
        if (i % 3 == 0) {
            ok = card->Delete(last, &error);
            std::cout << "deleted " << last << "\n";
        } else {
            handset::sim::NewEntry entry{std::nullopt, "Name " + std::to_string(i),
                                         "+1555" + std::to_string(i)};
            if (i % 3 == 2) {
                entry.location = last;
            }
            std::optional<int> stored = card->Store(entry, &error);
            ok = stored.has_value();
            last = stored.value_or(0);
            std::cout << "stored " << (entry.location ? last : -1) << "\n";
        }
        if (!ok) {
            std::cerr << error << "\n";
            return 1;
        }
    }
    return 0;
}
