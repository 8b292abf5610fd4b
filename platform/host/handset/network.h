// The network of handsets on one machine: a directory that the devices of one user share.
// Each device on it has one entry there, named by its own number, that names its device
// root; a message sent to that number is delivered into that device's store.
//
//   <network>/+15550200   {"device": "/home/u/phones/b"}   (0600; the directory is 0700)
//   <network>/.lock       held while an entry is claimed or given up
//
// A delivery that fails is kept in the sending device's pending/ (one file each) until a
// later start or Send of that device delivers it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace handset::network {

// What a device that never set its number answers to.
inline constexpr std::string_view kDefaultOwnNumber = "+15550100";

// Spaces, dashes and brackets removed: "+1 (555) 020-0" is "+15550200".
std::string NormalizeNumber(std::string_view number);
// Why `text` is not one phone number as a person writes one ("" when it is): it needs a
// digit, and holds only digits, a leading "+", the dialling characters * # p w P W and
// the separators space - ( ) . /. Never ';' or ',', which part the numbers of a list: a
// number holding one would send to two.
std::string NumberProblem(std::string_view text);
// Digits (1 to 20) with an optional leading "+", already normalized.
bool IsValidNumber(std::string_view number);

// The current device's own number, normalized; kDefaultOwnNumber when unset.
std::string OwnNumber();
// The own number of another device root, read the same way.
std::string OwnNumberOf(const std::filesystem::path& root);

// $XDG_DATA_HOME/vantorel/network or ~/.local/share/vantorel/network.
std::filesystem::path DefaultDirectory();
// The current device's network: the directory it was last given, else the default.
std::filesystem::path Directory();
// False when the device has left its network (`Leave`) and not joined again.
bool IsMember();

// Makes `directory` the device's network from now on, and the device a member of it,
// taking it off the one it was on. False (with `error`) when the directory cannot be
// made or is not the user's; the device's network is then unchanged.
bool UseDirectory(const std::filesystem::path& directory, std::string* error);

// Registers the own number on the device's network (making the directory when missing)
// and makes the device a member again. False (with `error`) when another device of the
// network holds the number or the directory is not the user's alone.
bool Join(std::string* error);
// What a device does when it is made or started: `given` (a --network option) becomes its
// network, and a member registers its own number there. False (with `error`) when it
// could not join; the device then runs alone.
bool JoinOnStart(const std::optional<std::filesystem::path>& given, std::string* error);
// Takes the device off its network: its entry goes, and it stays off until it joins.
bool Leave(std::string* error);
// Validates and normalizes `number` and makes it the own number; on the network the new
// number is claimed first (refused when another device holds it) and the old one given up.
bool SetOwnNumber(std::string_view number, std::string* error);

// An entry of the network as `network list` shows it.
struct Entry {
    enum class State {
        Live,    // a device of the user that answers to this number
        Gone,    // the device root or its store is missing: deliveries stay pending
        Ignored, // not a device root of this user, or a device that no longer has the number
    };
    std::string number;
    std::filesystem::path device; // as the entry names it (empty when unreadable)
    State state = State::Ignored;
    std::string why; // for Gone and Ignored
};
// The entries, sorted by number. Absent (with `error`) when the directory cannot be read;
// a network that was never made has none.
std::optional<std::vector<Entry>> Entries(std::string* error);
// The entry of one number (normalized); absent when the network has none.
std::optional<Entry> Lookup(std::string_view number);
// Whether `device` names the current device root.
bool IsCurrentDevice(const std::filesystem::path& device);
// Whether the current device is a member and holds the entry of its own number: only
// then are its messages delivered to other devices.
bool Registered();

// A delivery owed to a device of the network, kept in the sending device's pending/:
// written before the Send's Sent Items copy commits, gone once the delivery has landed.
struct PendingDelivery {
    std::string id;         // its file name
    std::string to;         // the normalized number
    std::string from;       // the sender's own number when it was sent: it goes from there
    std::string text;       // UTF-8
    uint64_t submitted = 0; // FILETIME ticks: the delivery time it gets
    std::string why;        // why the last attempt failed
    // Written before the Sent Items copy committed and not tried since: a sender stopped
    // then may never have sent it.
    bool unconfirmed = false;
};
// Makes the device's pending/ (0700) when missing; false (with `error`) when it cannot be
// had or is not the device's own directory (a link, another user's).
bool PreparePending(std::string* error);
// Writes a new pending delivery (its id is chosen here and set in `delivery`). False when
// it cannot be written.
bool AddPending(PendingDelivery* delivery, std::string* error);
// Replaces the reason of a pending delivery after another failed attempt.
bool UpdatePending(const PendingDelivery& delivery);
bool RemovePending(const std::string& id);
// The current device's pending deliveries, oldest first; unreadable files are skipped.
std::vector<PendingDelivery> Pending();

// Held while the pending deliveries are written or tried, so that two processes of one
// device (a second start) never both deliver one of them, and none tries a delivery
// whose Send is still on its way. Not taken twice in one process.
class DirectoryLock;
class PendingLock {
  public:
    PendingLock();
    ~PendingLock();
    PendingLock(const PendingLock&) = delete;
    PendingLock& operator=(const PendingLock&) = delete;

  private:
    std::unique_ptr<DirectoryLock> lock_;
};

} // namespace handset::network
