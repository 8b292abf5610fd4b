// The SIM card of a device as the host sees it: the device console, the automation
// script and the tests list and change its phone book here. Every change made while a
// handset runs on the device reaches that handset's SIM Manager, which announces it to
// the handles registered for notifications (platform/include/simmgr.h).
//
// The card lives in sim.db at the device root: a fixed number of locations (1-based),
// each empty or holding a name and a number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace handset::sim {

class CardDatabase;

inline constexpr int kDefaultLocations = 250;
inline constexpr int kMaxLocations = 65535;
// A name or a number holds at most this many UTF-16 units.
inline constexpr size_t kMaxFieldLength = 255;
// The changes the card keeps for the SIM Managers that follow it: far more than one falls
// behind in a run; one that falls further behind announces the whole card again.
inline constexpr int64_t kKeptChanges = 65536;

// Texts are UTF-8.
struct SimEntry {
    int location = 0;
    std::string name;
    std::string number;
};

// An entry to store: at `location`, or in the card's first free location when absent
// (announced without location, as -1).
struct NewEntry {
    std::optional<int> location;
    std::string name;
    std::string number;
};

// The sim.db of one device root. Every change is one transaction: on failure (false or
// absent, with a one-line `error`) the card is as it was.
class SimCard {
  public:
    // Opens the device's card, making an empty one of kDefaultLocations on first use.
    static std::unique_ptr<SimCard> Open(const std::filesystem::path& deviceRoot,
                                         std::string* error);
    ~SimCard();
    SimCard(const SimCard&) = delete;
    SimCard& operator=(const SimCard&) = delete;

    // Whether Open made the card (a new device).
    bool Created() const { return created_; }

    // The number of locations.
    std::optional<int> Locations(std::string* error);
    // Changes the number of locations; refused while an entry lies beyond the new end.
    bool SetLocations(int locations, std::string* error);

    // The used locations, ascending.
    std::optional<std::vector<SimEntry>> List(std::string* error);

    // Stores one entry and answers the location it went to. A named location that holds
    // an entry is overwritten. Refused: a location outside the card, a full card, an
    // empty number, a field longer than kMaxFieldLength, text that is not UTF-8 or holds
    // a control character.
    std::optional<int> Store(const NewEntry& entry, std::string* error);
    // All entries or none, in order (each entry without location takes the first
    // location free at that point).
    bool StoreAll(const std::vector<NewEntry>& entries, std::string* error);
    // Empties a location; an empty one is an error.
    bool Delete(int location, std::string* error);
    // Empties every location (each deletion is announced, in ascending order).
    bool Clear(std::string* error);
    // Makes the card one of `locations` that holds exactly `entries` (each with its
    // location), in one change: the old entries' deletions are announced, then the new
    // ones as stored.
    bool ReplaceAll(int locations, const std::vector<NewEntry>& entries, std::string* error);

    // The demonstration handset's SIM: the entries of emulator/demo/sim.csv.
    bool PopulateDemo(std::string* error);

  private:
    SimCard(std::unique_ptr<CardDatabase> db, bool created);
    std::unique_ptr<CardDatabase> db_;
    bool created_;
};

// Why an entry cannot be stored on any card (empty when it can): an empty number, a
// field too long, text that is not UTF-8 or holds a control character.
std::string EntryProblem(const NewEntry& entry);
// Why the console, a script or an import refuses to put an entry on the card (empty when
// it takes it): EntryProblem, or a number that is not one number (network::NumberProblem).
// A card from elsewhere may hold such numbers; the phone book reads them as it can.
std::string NewEntryProblem(const NewEntry& entry);

// Entries from CSV text: one entry a line, "name,number". A first line that names the
// columns (name, number and optionally location, in any order) is a header, and a
// location column places each entry. Fields may be quoted ("Smith, Ann"; "" inside
// quotes is one quote); blank lines are skipped. Errors name the line: "line 3: ...".
std::optional<std::vector<NewEntry>> ParseCsv(std::string_view text, std::string* error);

} // namespace handset::sim
