// Changes a device's SIM card from a process of its own, as fast as it can: N changes that
// cycle through a store in the first free location, a store at a named location (every
// other time a used one, else one that holds nothing yet) and a deletion of one.
//
//   phonebook_sim_burst ROOT N
#include <iostream>
#include <iterator>
#include <set>
#include <string>

#include "handset/sim_card.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: phonebook_sim_burst ROOT N\n";
        return 2;
    }
    std::string error;
    auto card = handset::sim::SimCard::Open(argv[1], &error);
    auto entries = card ? card->List(&error) : std::nullopt;
    auto locations = entries ? card->Locations(&error) : std::nullopt;
    if (!locations) {
        std::cerr << error << "\n";
        return 1;
    }
    std::set<int> used;
    for (const auto& entry : *entries) {
        used.insert(entry.location);
    }
    const int count = std::stoi(argv[2]);
    for (int i = 1; i <= count; ++i) {
        const std::string tag = std::to_string(i);
        // A used location picked by the change's number.
        auto pick = [&] {
            return *std::next(used.begin(), static_cast<long>((i * 7919) % used.size()));
        };
        bool ok = true;
        switch (i % 3) {
        case 1: {
            auto stored = card->Store({std::nullopt, "New " + tag, "+1" + tag}, &error);
            ok = stored.has_value();
            if (ok) {
                used.insert(*stored);
            }
            break;
        }
        case 2: {
            int location = pick();
            // A free location picked by the change's number, near it.
            for (int free = (i * 104729) % *locations + 1; i % 2 == 0;
                 free = free % *locations + 1) {
                if (used.count(free) == 0) {
                    location = free;
                    break;
                }
            }
            ok = card->Store({location, "Changed " + tag, "+2" + tag}, &error).has_value();
            used.insert(location);
            break;
        }
        default: {
            int location = pick();
            ok = card->Delete(location, &error);
            used.erase(location);
            break;
        }
        }
        if (!ok) {
            std::cerr << "change " << i << ": " << error << "\n";
            return 1;
        }
    }
    return 0;
}
