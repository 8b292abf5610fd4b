/*
 * Carries commands and direct key input to the driver while holding one mutex, so that two sources
 * of input never mix their keys. The public methods that start, steer or finish the handset take
 * the mutex, and the ones named Locked expect it to be held. Running, PowerOff and
 * WaitUntilEndedOrOff go to the driver without it, which lets a power-off reach a command under
 * way. Start comes before Run, which refuses a program that is not running. Failures come back as
 * false with a text, taken from the driver when the step left none.
 */
#include "session.h"

#include <thread>

#include "handset/device_root.h"
#include "handset/menu_walk.h"
#include "handset/sim_card.h"
#include "system_view.h"

namespace vantorel {
namespace {

// A second start may look for the first instance's window for several seconds.
constexpr std::chrono::seconds kStartBound{30};
constexpr std::chrono::milliseconds kStartPoll{10};

// The `index`th part of a menu path SOFTKEY/ITEM/...
std::u16string_view PathPart(std::u16string_view path, size_t index) {
    // Drops one leading part a round: for "Menu/Open/Recent" index 1 drops "Menu/" and leaves
    // "Open" to be returned. An index past the end gives the last part.
    for (; index > 0 && path.find(u'/') != std::u16string_view::npos; --index) {
        path.remove_prefix(path.find(u'/') + 1);
    }
    return path.substr(0, path.find(u'/'));
}

} // namespace

// The caller holds mutex_, which is not recursive: locking it here again would hang or worse.
bool Session::PressLocked(UINT vk) {
    return driver_.KeyCode(vk);
}

bool Session::Start(handset::WinMainFn entry, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!driver_.Start(std::move(entry), SW_SHOWNORMAL, kStartBound)) {
        *error = driver_.Error();
        return false;
    }
    // The time for showing something is counted afresh, after the driver's own start has used up
    // to the same bound.
    const auto deadline = std::chrono::steady_clock::now() + kStartBound;
    while (driver_.Running() && !driver_.ShowsSomething()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            *error =
                "the program showed nothing within " + std::to_string(kStartBound.count()) + " s";
            return false;
        }
        std::this_thread::sleep_for(kStartPoll);
    }
    // A program that has ended by now counts as started, so it is not waited for and Start answers
    // true.
    if (driver_.Running() && !driver_.WaitIdle()) {
        *error = driver_.Error();
        return false;
    }
    return true;
}

bool Session::Run(const Command& command, std::string* output, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!driver_.Running()) {
        *error = "the program has ended";
        return false;
    }
    // The last branch takes both SIM commands, which convert to ChangeSim's variant. A new command
    // type needs a branch of its own, or it lands there and does not compile.
    bool ok = std::visit(
        [&](const auto& c) -> bool {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, KeyCommand>) {
                for (int i = 0; i < c.count; ++i) {
                    // Stops at the first key that fails; the keys pressed before it stay pressed.
                    if (!PressLocked(c.vk)) {
                        return false;
                    }
                }
                return true;
            } else if constexpr (std::is_same_v<T, TypeCommand>) {
                return driver_.Type(c.text);
            } else if constexpr (std::is_same_v<T, MenuCommand>) {
                return WalkMenuLocked(c.path, error);
            } else if constexpr (std::is_same_v<T, DumpCommand>) {
                *output += driver_.Dump();
                *output += '\n';
                return true;
            } else if constexpr (std::is_same_v<T, ScreenshotCommand>) {
                return driver_.Screenshot(c.file);
            } else if constexpr (std::is_same_v<T, WaitCommand>) {
                return driver_.Wait(c.duration);
            } else if constexpr (std::is_same_v<T, ClockCommand>) {
                return driver_.SetClock(c.time);
            } else {
                // The idle wait lasts until the SIM Manager has announced the change.
                return ChangeSim(c, error) && driver_.WaitIdle();
            }
        },
        command);
    // A menu walk or SIM change writes its own reason, which is kept. The caller must pass in an
    // empty error, as an old text would hide the driver's.
    if (!ok && error->empty()) {
        *error = driver_.Error();
    }
    return ok;
}

bool Session::WalkMenuLocked(std::u16string_view path, std::string* error) {
    // A message box takes the soft keys while it is up: OK on the left, Cancel on the right.
    std::optional<handset::user::view::Box> box;
    // The box is copied out so that the view's lock is released again before a key is pressed.
    handset::user::view::WithLock([&box] {
        auto boxes = handset::user::view::CurrentScene().boxes;
        if (!boxes.empty()) {
            box = boxes.back();
        }
    });
    if (box) {
        // The mask leaves the button set without the icon bits: 0x31, OK and Cancel with a warning
        // icon, gives 1, which is MB_OKCANCEL. Other sets are treated as having OK alone.
        const bool hasCancel = (box->type & MB_TYPEMASK) == MB_OKCANCEL;
        const std::u16string_view soft = PathPart(path, 0);
        if (soft == u"OK" || (hasCancel && soft == u"Cancel")) {
            // The first part equals the path only when no "/" follows, so "OK/Item" is refused
            // here.
            if (soft != path) {
                *error = "soft key \"" + handset::user::view::ToUtf8(soft) + "\" opens no menu";
                return false;
            }
            return PressLocked(soft == u"OK" ? VK_TSOFT1 : VK_TSOFT2);
        }
        *error = "no soft key \"" + handset::user::view::ToUtf8(PathPart(path, 0)) +
                 "\" on the screen: the message box \"" +
                 handset::user::view::ToUtf8(box->caption) + "\" is up, with the soft key" +
                 (hasCancel ? "s OK and Cancel" : " OK");
        return false;
    }
    handset::shell::MenuWalk walk = handset::shell::WalkMenu(GetForegroundWindow(), path);
    if (!walk.ok) {
        *error = walk.error;
        return false;
    }
    // Each key that should open a level is checked to have opened it: a walk that went
    // elsewhere stops instead of pressing its remaining keys into another screen.
    const bool opensPopup = path.find(u'/') != std::u16string_view::npos;
    // Counts the levels that should be open. For "Menu/Open/Recent" the soft key makes it 1 and
    // names part 0, "Menu", on failure; VK_RIGHT makes it 2 and names part 1, "Open".
    size_t depth = 0;
    for (UINT vk : walk.keys) {
        if (!PressLocked(vk)) {
            return false;
        }
        const bool soft = vk == VK_TSOFT1 || vk == VK_TSOFT2;
        // A soft key with no item after it in the path is not expected to open a menu, so it is
        // not checked.
        if ((soft && opensPopup) || vk == VK_RIGHT) {
            ++depth;
            if (handset::shell::OpenMenuDepth(GetForegroundWindow()) != depth) {
                *error = std::string(soft ? "soft key" : "item") + " \"" +
                         handset::user::view::ToUtf8(PathPart(path, depth - 1)) +
                         "\" did not open its menu";
                return false;
            }
        }
    }
    return true;
}

bool Session::ChangeSim(const std::variant<SimStoreCommand, SimDeleteCommand>& change,
                        std::string* error) {
    // The card is opened anew for each change and let go on return, before Run waits for the
    // handset to be idle.
    auto card = handset::sim::SimCard::Open(handset::device::Root(), error);
    if (!card) {
        return false;
    }
    if (const auto* store = std::get_if<SimStoreCommand>(&change)) {
        return card->Store({store->location, store->name, store->number}, error).has_value();
    }
    return card->Delete(std::get<SimDeleteCommand>(change).location, error);
}

bool Session::RunLine(std::string_view line, std::string* output, std::string* error) {
    ParsedLine parsed = ParseLine(line);
    if (!parsed.error.empty()) {
        *error = parsed.error;
        return false;
    }
    // A skipped line succeeds without reaching Run, so it succeeds even after the program has
    // ended.
    return !parsed.command || Run(*parsed.command, output, error);
}

void Session::Press(UINT vk) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (driver_.Running()) {
        PressLocked(vk);
    }
}

void Session::Type(const std::string& utf8) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (driver_.Running()) {
        driver_.Type(utf8);
    }
}

int Session::Finish(std::chrono::milliseconds bound) {
    std::lock_guard<std::mutex> lock(mutex_);
    return FinishLocked(bound);
}

int Session::FinishLocked(std::chrono::milliseconds bound) {
    // PoweredOff is asked after Finish, since running out of time there powers the handset off and
    // turns the status into 0.
    const int code = driver_.Finish(bound);
    return driver_.PoweredOff() ? 0 : code;
}

int Session::FinishAfterInput() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Exit destroys the main window first and returns from WinMain a moment later.
    const bool shuttingDown = driver_.Running() && !driver_.ShowsSomething();
    // A program that has already ended or still shows something gets no waiting time.
    return FinishLocked(shuttingDown ? handset::Driver::kIdleBound : std::chrono::milliseconds(0));
}

} // namespace vantorel
