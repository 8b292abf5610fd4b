// The card as one read saw it, and its publication to readers that take no lock: the
// phone book reads every location of the card, most of them empty, so a read of a
// listening handle is answered from an immutable copy with a bit a location.
#pragma once

#include <simmgr.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "handset/sim_card.h"

namespace handset::sim {

struct CardCopy {
    // Takes the entries by location, ascending.
    CardCopy(int64_t seq, int locations, std::vector<SimEntry> entries);

    bool OnCard(DWORD location) const { return location >= 1 && location <= locations; }
    // For a location OnCard.
    bool Holds(DWORD location) const {
        const DWORD bit = location - 1;
        return (used[bit / 64] >> (bit % 64)) & 1;
    }
    bool Empty(DWORD location) const { return OnCard(location) && !Holds(location); }
    // The entry at a location that Holds.
    const SimEntry& At(DWORD location) const {
        const DWORD bit = location - 1;
        const uint64_t below = (uint64_t{1} << (bit % 64)) - 1;
        return entries[before[bit / 64] + std::popcount(used[bit / 64] & below)];
    }

    int64_t seq; // the last change it holds
    DWORD locations;
    std::vector<uint64_t> used;    // location n is bit n - 1
    std::vector<uint32_t> before;  // for each word of `used`, the entries of the words before
    std::vector<SimEntry> entries; // on the card's locations, ascending
};

// A copy and the handles whose reads it may answer.
struct PublishedCard {
    bool Answers(HSIM handle) const {
        for (HSIM answered : handles) {
            if (answered == handle) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<const CardCopy> copy;
    std::vector<HSIM> handles;
};

// One published card at a time. Readers take no lock: they announce themselves with a
// counter, and a card replaced while any reader is inside is freed by a later writer once
// none is. Writers are serialised by their caller.
class CardPublisher {
  public:
    CardPublisher() = default;
    ~CardPublisher();
    CardPublisher(const CardPublisher&) = delete;
    CardPublisher& operator=(const CardPublisher&) = delete;

    // `answer` with the published card (null when there is none), which stays valid until
    // `answer` returns.
    template <typename Answer> auto Read(Answer answer) const {
        readers_.fetch_add(1);
        auto result = answer(current_.load());
        readers_.fetch_sub(1);
        return result;
    }

    // Publishes `next` (null: nothing) in place of the card published so far.
    void Publish(std::unique_ptr<const PublishedCard> next);

  private:
    void FreeRetiredIfUnread();

    std::atomic<const PublishedCard*> current_{nullptr};
    mutable std::atomic<int> readers_{0};
    std::vector<std::unique_ptr<const PublishedCard>> retired_;
};

// The card published for the reads of this process's SIM Manager: made before any code
// runs, so that reading it costs no check of its construction.
extern constinit CardPublisher publishedCard;

// Whether the published card answers a read of a listening handle with "no entry there":
// most locations of a large card, which the phone book reads all. Takes no lock and calls
// nothing.
inline bool PublishedEmpty(HSIM handle, DWORD storage, DWORD index,
                           const SIMPHONEBOOKENTRY* entry) {
    if (entry == nullptr || (entry->cbSize != 0 && entry->cbSize != sizeof *entry) ||
        storage != SIM_PBSTORAGE_SIM) {
        return false;
    }
    return publishedCard.Read([&](const PublishedCard* published) {
        return published != nullptr && published->Answers(handle) && published->copy->Empty(index);
    });
}

// The answer of a read of `location` for an entry: its texts, cut to the fields.
HRESULT AnswerEntry(const SimEntry& stored, SIMPHONEBOOKENTRY* entry);

} // namespace handset::sim
