// ParseLine on every line of arbitrary bytes. Besides not crashing: a line is a command,
// an error or nothing (blank, a comment), an error is one short line, every command's
// values lie in their ranges (a clock time the device can show, a SIM entry the card
// takes), and a line parses the same way twice.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "handset/clock.h"
#include "handset/sim_card.h"
#include "handset/utf8.h"
#include "script.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "script line fuzzer: %s\n", what);
    std::abort();
}

// Tests the kinds of command whose values have a range; a command of another kind passes without a
// check.
void Check(const vantorel::Command& command) {
    if (const auto* key = std::get_if<vantorel::KeyCommand>(&command)) {
        if (key->count < 1 || key->count > vantorel::kMaxKeyCount) {
            Fail("a key count out of range");
        }
    } else if (const auto* wait = std::get_if<vantorel::WaitCommand>(&command)) {
        if (wait->duration.count() < 0 || wait->duration.count() > vantorel::kMaxWaitMs) {
            Fail("a wait out of range");
        }
    } else if (const auto* clock = std::get_if<vantorel::ClockCommand>(&command)) {
        uint64_t ticks = 0;
        // The parse has to come first: ticks holds a value worth comparing only once it succeeded.
        if (!handset::clock::ParseIso8601(clock->time.c_str(), &ticks) ||
            ticks > handset::clock::kLatestSettable) {
            Fail("a clock time the device cannot be set to");
        }
    } else if (const auto* store = std::get_if<vantorel::SimStoreCommand>(&command)) {
        // The command's three fields are put together as a new entry, and an empty problem text
        // means the card takes it.
        if (!handset::sim::NewEntryProblem({store->location, store->name, store->number}).empty()) {
            Fail("a SIM entry the card refuses");
        }
    } else if (const auto* remove = std::get_if<vantorel::SimDeleteCommand>(&command)) {
        if (remove->location < 1 || remove->location > handset::sim::kMaxLocations) {
            Fail("a SIM location out of range");
        }
    } else if (const auto* type = std::get_if<vantorel::TypeCommand>(&command)) {
        if (!handset::utf8::StrictUtf16FromUtf8(type->text)) {
            Fail("typed text that is not UTF-8");
        }
    }
}

} // namespace

// Splits the input at each LF and runs every piece through ParseLine twice. Empty input still
// parses one empty line, and "a\n" gives "a" and then an empty line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (true) {
        const size_t end = rest.find('\n');
        // Without a further newline, end is npos and substr takes all that is left.
        const std::string_view line = rest.substr(0, end);
        vantorel::ParsedLine parsed = vantorel::ParseLine(line);
        if (parsed.command && !parsed.error.empty()) {
            Fail("a line is both a command and an error");
        }
        // The limit counts bytes, and exactly 1000 still pass.
        if (parsed.error.find('\n') != std::string::npos || parsed.error.size() > 1000) {
            Fail("an error is not one short line");
        }
        if (parsed.command) {
            Check(*parsed.command);
        }
        vantorel::ParsedLine again = vantorel::ParseLine(line);
        // Compares the error text, whether there is a command, and its kind, but not the values
        // inside it. The index is read only when again holds a command, and the test before it has
        // then shown that parsed holds one too.
        if (again.error != parsed.error ||
            again.command.has_value() != parsed.command.has_value() ||
            (again.command && again.command->index() != parsed.command->index())) {
            Fail("a line parses differently the second time");
        }
        if (end == std::string_view::npos) {
            return 0;
        }
        // The newline at end lies inside rest, so end + 1 is never more than its size. With
        // "a\nb", end is 1, two bytes go and "b" remains.
        rest.remove_prefix(end + 1);
    }
}
