// Delivering a sent message into the stores of the other devices of the network, as the
// device console delivers one: unread in the Inbox, from the sender's own number, with
// the submission time as its delivery time.
#include "handset/network_delivery.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <set>

#include "handset/message_store.h"
#include "handset/network.h"
#include "objects.h"
#include "text.h"

namespace handset::mapi {
namespace {

using network::Entry;
using network::PendingDelivery;

// The stores delivered to stay open for the next Send: opening one checks its schema and
// prepares its statements anew. A store whose file is no longer the one opened (removed,
// made again) is opened again, so that nothing goes into a file that is gone.
struct KeptStore {
    dev_t device = 0;
    ino_t inode = 0;
    std::unique_ptr<MessageStore> store;
};

struct KeptStores {
    std::mutex lock;
    std::map<std::filesystem::path, KeptStore> open;
};

KeptStores& Kept() {
    static auto& kept = *new KeptStores; // deliveries may still run during exit
    return kept;
}

bool Deliver(const Entry& entry, const PendingDelivery& delivery, std::string* why) {
    if (entry.state == Entry::State::Gone) {
        *why = entry.why;
        return false;
    }
    KeptStores& kept = Kept();
    std::lock_guard guard(kept.lock);
    struct stat file {};
    if (stat((entry.device / "store.db").c_str(), &file) != 0) {
        kept.open.erase(entry.device);
    }
    KeptStore& store = kept.open[entry.device];
    if (!store.store || store.device != file.st_dev || store.inode != file.st_ino) {
        store.store = MessageStore::OpenOther(entry.device, why);
        store.device = file.st_dev;
        store.inode = file.st_ino;
    }
    if (store.store == nullptr) {
        kept.open.erase(entry.device);
        return false;
    }
    return store.store->Receive(delivery.from, std::nullopt, delivery.submitted, delivery.text,
                                why);
}

// Tries the pending deliveries, but none to the numbers in `failed`.
size_t RetryPending(std::set<std::string> failed) {
    network::PendingLock lock;
    size_t arrived = 0;
    for (PendingDelivery& delivery : network::Pending()) {
        if (failed.count(delivery.to) != 0) {
            continue;
        }
        std::optional<Entry> entry = network::Lookup(delivery.to);
        std::string why = "no device of the network has the number now";
        if (entry && entry->state != Entry::State::Ignored && Deliver(*entry, delivery, &why)) {
            arrived += network::RemovePending(delivery.id) ? 1 : 0;
            continue;
        }
        // One wait for a locked store per attempt is enough.
        failed.insert(delivery.to);
        if (why != delivery.why) {
            delivery.why = why;
            network::UpdatePending(delivery);
        }
    }
    return arrived;
}

} // namespace

void DeliverToNetwork(const MessageData& message, const std::vector<RecipientData>& recipients,
                      uint64_t submitted) {
    // A device whose number another device holds is not on the network: whatever it
    // sent would seem to come from that other device.
    if (!network::Registered()) {
        return;
    }
    PendingDelivery delivery;
    delivery.from = network::OwnNumber();
    delivery.text = Utf8FromUtf16(message.subject.value_or(u""));
    delivery.submitted = submitted;
    std::set<std::string> reached{delivery.from}; // the own number has its loopback
    std::set<std::string> failed;
    for (const RecipientData& recipient : recipients) {
        std::string number = network::NormalizeNumber(Utf8FromUtf16(recipient.address));
        if (!network::IsValidNumber(number) || !reached.insert(number).second) {
            continue;
        }
        std::optional<Entry> entry = network::Lookup(number);
        if (!entry || entry->state == Entry::State::Ignored) {
            continue; // a number of no device: only sent
        }
        delivery.to = number;
        std::string why;
        if (!Deliver(*entry, delivery, &why)) {
            delivery.why = why;
            network::AddPending(delivery, &why);
            failed.insert(number);
        }
    }
    RetryPending(std::move(failed));
}

size_t RetryPendingDeliveries() {
    return network::Registered() ? RetryPending({}) : 0;
}

} // namespace handset::mapi
