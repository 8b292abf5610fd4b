// Delivering a sent message into the stores of the other devices of the network, as the
// device console delivers one: unread in the Inbox, from the sender's own number, with
// the submission time as its delivery time.
//
// What a Send owes is written to pending/ before its Sent Items copy commits, and each
// delivery is forgotten only once it has landed, so a sender stopped at any point leaves
// every delivery either landed or pending. A delivery tried again lands at most once: a
// recipient whose Inbox holds it already is not given it twice.
#include "handset/network_delivery.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <set>

#include "handset/device_root.h"
#include "handset/faults.h"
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
    bool already = false;
    return store.store->ReceiveOnce(delivery.from, delivery.submitted, delivery.text, &already,
                                    why);
}

// Whether the Send of an unconfirmed delivery happened: its Sent Items copy is there.
std::optional<bool> WasSent(const PendingDelivery& delivery, std::string* why) {
    std::unique_ptr<MessageStore> own = MessageStore::Open(device::Root(), why);
    return own ? own->Holds(Folder::SentItems, std::nullopt, delivery.submitted, delivery.text, why)
               : std::nullopt;
}

// Tries the pending deliveries, but none to the numbers in `failed`. Caller holds the
// pending lock.
size_t RetryPending(std::set<std::string> failed) {
    size_t arrived = 0;
    const std::string own = network::OwnNumber();
    for (PendingDelivery& delivery : network::Pending()) {
        if (failed.count(delivery.to) != 0) {
            continue;
        }
        std::string why = "no device of the network has the number now";
        bool confirmed = false;
        if (delivery.unconfirmed) {
            std::optional<bool> sent = WasSent(delivery, &why);
            if (!sent) {
                continue; // not known whether its Send happened: tried again later
            }
            if (!*sent) {
                network::RemovePending(delivery.id); // its sender stopped before the Send
                continue;
            }
            delivery.unconfirmed = false;
            confirmed = true;
        }
        // Another device may hold the old number now: the message would seem its.
        if (delivery.from != own) {
            why = "sent from " + delivery.from + ", a number this device no longer holds";
        } else if (std::optional<Entry> entry = network::Lookup(delivery.to);
                   entry && entry->state != Entry::State::Ignored &&
                   Deliver(*entry, delivery, &why)) {
            arrived += network::RemovePending(delivery.id) ? 1 : 0;
            continue;
        } else {
            // One wait for a locked store per attempt is enough.
            failed.insert(delivery.to);
        }
        if (why != delivery.why || confirmed) {
            delivery.why = why;
            network::UpdatePending(delivery);
        }
    }
    return arrived;
}

} // namespace

NetworkSend::NetworkSend() = default;

NetworkSend::~NetworkSend() {
    // The Sent Items copy did not commit: nothing was sent, nothing is owed.
    if (!committed_) {
        for (const PendingDelivery& delivery : owed_) {
            network::RemovePending(delivery.id);
        }
    }
}

HRESULT NetworkSend::Owe(const MessageData& message, const std::vector<RecipientData>& recipients,
                         uint64_t submitted) {
    // A device whose number another device holds is not on the network: whatever it
    // sent would seem to come from that other device.
    registered_ = network::Registered();
    if (!registered_) {
        return S_OK;
    }
    PendingDelivery delivery;
    delivery.from = network::OwnNumber();
    delivery.text = Utf8FromUtf16(message.subject.value_or(u""));
    delivery.submitted = submitted;
    delivery.why = "not delivered yet";
    delivery.unconfirmed = true;
    std::set<std::string> reached{delivery.from}; // the own number has its loopback
    for (const RecipientData& recipient : recipients) {
        std::string number = network::NormalizeNumber(Utf8FromUtf16(recipient.address));
        if (!network::IsValidNumber(number) || !reached.insert(number).second) {
            continue;
        }
        std::optional<Entry> entry = network::Lookup(number);
        if (!entry || entry->state == Entry::State::Ignored) {
            continue; // a number of no device: only sent
        }
        if (!lock_) {
            std::string why;
            if (!network::PreparePending(&why)) {
                return MAPI_E_DISK_ERROR;
            }
            lock_ = std::make_unique<network::PendingLock>();
        }
        delivery.to = number;
        std::string why;
        if (!network::AddPending(&delivery, &why)) {
            return MAPI_E_DISK_ERROR;
        }
        owed_.push_back(delivery);
        faults::KillPoint("NetworkSend", "owed");
    }
    return S_OK;
}

void NetworkSend::Deliver() {
    committed_ = true;
    faults::KillPoint("NetworkSend", "sent");
    std::set<std::string> failed;
    for (PendingDelivery& delivery : owed_) {
        std::optional<Entry> entry = network::Lookup(delivery.to);
        std::string why = "no device of the network has the number now";
        if (entry && entry->state != Entry::State::Ignored &&
            mapi::Deliver(*entry, delivery, &why)) {
            faults::KillPoint("NetworkSend", "delivered");
            network::RemovePending(delivery.id);
            faults::KillPoint("NetworkSend", "forgotten");
            continue;
        }
        delivery.why = why;
        delivery.unconfirmed = false;
        network::UpdatePending(delivery);
        failed.insert(delivery.to);
    }
    if (!registered_) {
        return;
    }
    if (!lock_) {
        lock_ = std::make_unique<network::PendingLock>();
    }
    RetryPending(std::move(failed));
}

size_t RetryPendingDeliveries() {
    if (!network::Registered()) {
        return 0;
    }
    network::PendingLock lock;
    return RetryPending({});
}

} // namespace handset::mapi
