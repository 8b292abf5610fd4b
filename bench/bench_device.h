// What the benchmarks that run the program share: a device root of their own, seeded
// folders, the program started on it, and the composed screen to check a frame by.
#pragma once

#include <valgrind/callgrind.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "handset/driver.h"
#include "handset/screen.h"
#include "handset/message_store.h"
#include "handset/surface.h"

namespace bench {

// A fresh device root under /tmp, with the program's directory; removed with the object.
class Device {
  public:
    explicit Device(const char* name);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    bool Ok() const { return !root_.empty(); }

  private:
    std::filesystem::path root_;
};

struct Seed {
    handset::mapi::Folder folder = handset::mapi::Folder::Inbox;
    int count = 0;
    size_t bodyLength = 160;
    int recipients = 0; // with recipients, a message has no sender
};

// The device clock of every benchmark: 2024-03-20T12:00:00Z; messages are older.
uint64_t Now();

// Delivers `seed.count` messages, newest first a minute and a half apart, in one
// transaction. False (with the reason on stderr) when the store refuses.
bool Fill(const std::filesystem::path& root, const Seed& seed);

// Puts `simEntries` entries on the SIM card (at its first locations, of `simLocations`)
// and `contacts` contacts with a mobile number into the phone's contacts. False (with
// the reason on stderr) when either refuses.
bool FillPhoneBook(const std::filesystem::path& root, int simEntries, int simLocations,
                   int contacts);

// A text of `length` characters made of a sentence that names `index`.
std::string Body(int index, size_t length);

// Starts the program on `driver`, waits until it is idle and closes the phone book's
// greeting, so that the main window is in front. False, with the reason on stderr, when
// it does not start or a box stays open.
bool StartProgram(handset::Driver& driver, const char* name);

// How many pixels differ between two screens of the same size (-1 for other sizes).
long ChangedPixels(const handset::gdi::Surface& a, const handset::gdi::Surface& b);

// Under callgrind: counts what a person waits for, `act()` and then the screen composed
// after it, and checks that the frame really changed. False (with the reason on stderr)
// when `act` fails or no pixel of the screen changed.
template <typename Act> bool CountFrame(const char* name, Act act) {
    const handset::gdi::Surface before = handset::screen::Compose();
    CALLGRIND_START_INSTRUMENTATION;
    const bool acted = act();
    const handset::gdi::Surface after = handset::screen::Compose();
    CALLGRIND_STOP_INSTRUMENTATION;
    if (!acted) {
        std::fprintf(stderr, "%s: the counted step failed\n", name);
        return false;
    }
    if (ChangedPixels(before, after) <= 0) {
        std::fprintf(stderr, "%s: the screen did not change\n", name);
        return false;
    }
    return true;
}

} // namespace bench
