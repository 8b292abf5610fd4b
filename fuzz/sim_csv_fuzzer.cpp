// ParseCsv on arbitrary bytes. Besides not crashing: a refusal names a line of the file,
// every entry read is one the card takes (one number, clean UTF-8, short fields), no
// location is given twice, and the entries written back as CSV read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "handset/sim_card.h"

namespace {

using handset::sim::NewEntry;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "sim csv fuzzer: %s\n", what);
    std::abort();
}

std::string Quoted(const std::string& field) {
    std::string out = "\"";
    for (char c : field) {
        out += c == '"' ? "\"\"" : std::string(1, c);
    }
    return out + "\"";
}

// The entries as a file with a header.
std::string Written(const std::vector<NewEntry>& entries) {
    const bool located = !entries.empty() && entries[0].location.has_value();
    std::string text = located ? "location,name,number\n" : "name,number\n";
    for (const NewEntry& entry : entries) {
        if (located) {
            text += std::to_string(*entry.location) + ",";
        }
        text += Quoted(entry.name) + "," + Quoted(entry.number) + "\n";
    }
    return text;
}

bool Same(const std::vector<NewEntry>& a, const std::vector<NewEntry>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].location != b[i].location || a[i].name != b[i].name ||
            a[i].number != b[i].number) {
            return false;
        }
    }
    return true;
}

// Lines as the reader counts them at most: CRLF, LF and CR each end one.
size_t LineCount(const std::string& text) {
    size_t lines = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++lines;
        }
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<std::vector<NewEntry>> entries = handset::sim::ParseCsv(bytes, &error);
    if (!entries) {
        unsigned long line = 0;
        if (std::sscanf(error.c_str(), "line %lu: ", &line) != 1 || line == 0 ||
            line > LineCount(bytes)) {
            Fail("a refusal names no line of the file");
        }
        if (error.find('\n') != std::string::npos || error.size() > 1000) {
            Fail("a refusal is not one short line");
        }
        return 0;
    }
    std::set<int> locations;
    for (const NewEntry& entry : *entries) {
        if (!handset::sim::NewEntryProblem(entry).empty()) {
            Fail("an entry read is one the card refuses");
        }
        if (entry.location.has_value() != (*entries)[0].location.has_value()) {
            Fail("some entries have a location and some not");
        }
        if (entry.location && (*entry.location < 1 || !locations.insert(*entry.location).second)) {
            Fail("a location is out of range or given twice");
        }
    }
    std::optional<std::vector<NewEntry>> reread = handset::sim::ParseCsv(Written(*entries), &error);
    if (!reread || !Same(*entries, *reread)) {
        Fail("the entries written back read differently");
    }
    return 0;
}
