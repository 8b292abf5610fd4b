/*
 * Turns CSV text into phone book entries and gives callers a SIM card object that passes its work
 * to CardDatabase. ParseCsv splits the text into records, lets an optional header set the column
 * order, then checks the rows and stops at the first bad one with its line number. Parsing touches
 * no database, so a faulty text changes nothing on the card. PopulateDemo joins the two halves by
 * parsing built-in text and storing the result as one batch.
 */
#include "handset/sim_card.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "card_database.h"
#include "handset/network.h"
#include "handset/utf8.h"

// Declared without a size, so its length is found by scanning to the terminating NUL.
extern const char kDemoSim[];

namespace handset::sim {
namespace {

// The line is the one the record starts on, even if a quoted field runs over several. fields and
// quoted always have the same length.
struct Record {
    int line;
    std::vector<std::string> fields;
    std::vector<bool> quoted;
};

std::string Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// Splits CSV text into records; a quoted field may hold commas, line breaks and "".
std::optional<std::vector<Record>> SplitRecords(std::string_view text, std::string* error) {
    // A UTF-8 byte order mark would otherwise stick to the first field, and a header starting with
    // "name" would not be recognised.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::vector<Record> records;
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        Record record{line, {}, {}};
        for (;;) {
            std::string field;
            bool quoted = false;
            size_t start = i;
            // Looks past blanks for an opening quote. If there is none, the scan goes back to
            // start and takes the field as plain text.
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
                ++i;
            }
            if (i < text.size() && text[i] == '"') {
                quoted = true;
                ++i;
                for (;;) {
                    if (i == text.size()) {
                        *error = "line " + std::to_string(record.line) + ": a quote is not closed";
                        return std::nullopt;
                    }
                    // Two quotes in a row stand for one and the field goes on; a single quote ends
                    // it. So "a ""b""" in the text, outer quotes included, reads as a "b".
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // Line breaks inside quotes are counted here, so later records still report
                    // their true line.
                    line += text[i] == '\n';
                    field += text[i++];
                }
                // Blanks inside the quotes belong to the field and stay; those after the closing
                // quote are skipped, and then only a separator or the end may follow.
                while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
                    ++i;
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    *error = "line " + std::to_string(line) + ": text after a closing quote";
                    return std::nullopt;
                }
            } else {
                i = start;
                while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    ++i;
                }
                field = Trimmed(text.substr(start, i - start));
            }
            record.fields.push_back(std::move(field));
            record.quoted.push_back(quoted);
            // After a comma another field is always read, even at the end of the text, so "a,"
            // gives two fields, the second empty.
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        // LF, CR LF and a lone CR each end one record.
        if (i < text.size() && text[i] == '\r') {
            ++i;
        }
        if (i < text.size() && text[i] == '\n') {
            ++i;
        }
        ++line;
        // An empty line is dropped but has been counted. A line holding only a pair of quotes is
        // not blank: it stays a record with one empty field.
        const bool blank =
            record.fields.size() == 1 && record.fields[0].empty() && !record.quoted[0];
        if (!blank) {
            records.push_back(std::move(record));
        }
    }
    return records;
}

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 0x7F can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The column of each of name, number and location in a header record; absent when the
// record is not a header.
struct Columns {
    // The defaults describe a text without a header: name, then number, and no location. A column
    // of -1 is absent.
    int name = 0;
    int number = 1;
    int location = -1;
    size_t count = 2;
};

// A record is a header only if each field is one of the three names, none is repeated, and both
// name and number are there. Case and order are free: "Number,Name" gives number 0 and name 1,
// while "name,phone" is taken as an ordinary row.
std::optional<Columns> HeaderColumns(const Record& record) {
    Columns columns{-1, -1, -1, record.fields.size()};
    for (size_t i = 0; i < record.fields.size(); ++i) {
        const std::string name = Lower(record.fields[i]);
        int* column = name == "name"       ? &columns.name
                      : name == "number"   ? &columns.number
                      : name == "location" ? &columns.location
                                           : nullptr;
        if (column == nullptr || *column >= 0) {
            return std::nullopt;
        }
        *column = static_cast<int>(i);
    }
    if (columns.name < 0 || columns.number < 0) {
        return std::nullopt;
    }
    return columns;
}

} // namespace

// Text without any records gives an empty list, not an error.
std::optional<std::vector<NewEntry>> ParseCsv(std::string_view text, std::string* error) {
    std::optional<std::vector<Record>> records = SplitRecords(text, error);
    if (!records) {
        return std::nullopt;
    }
    Columns columns;
    size_t first = 0;
    if (!records->empty()) {
        if (std::optional<Columns> header = HeaderColumns(records->front())) {
            columns = *header;
            first = 1;
        }
    }
    std::vector<NewEntry> entries;
    std::map<int, int> lineOfLocation; // one entry a location: a second would overwrite it
    for (size_t r = first; r < records->size(); ++r) {
        const Record& record = (*records)[r];
        const std::string where = "line " + std::to_string(record.line) + ": ";
        // The count must match exactly, so the column indexes used below are always in range.
        if (record.fields.size() != columns.count) {
            *error = where + "expected " + std::to_string(columns.count) + " fields (" +
                     (columns.location >= 0 ? "with a location" : "name,number") + "), found " +
                     std::to_string(record.fields.size());
            return std::nullopt;
        }
        NewEntry entry;
        entry.name = record.fields[static_cast<size_t>(columns.name)];
        entry.number = record.fields[static_cast<size_t>(columns.number)];
        if (columns.location >= 0) {
            const std::string& text = record.fields[static_cast<size_t>(columns.location)];
            int location = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), location);
            // Checking end rejects "12a", and ec covers an empty field and a number too large for
            // int. With a location column, each row must therefore give one. The upper limit
            // depends on the card and is checked in StoreOne.
            if (ec != std::errc() || end != text.data() + text.size() || location < 1) {
                *error =
                    where + "the location \"" + utf8::Excerpt(text) + "\" is not a number from 1";
                return std::nullopt;
            }
            entry.location = location;
            // On a repeat, emplace keeps the earlier element, so given->second is the line that
            // used the location first. This first is the emplace result and hides the row index of
            // the same name.
            auto [given, first] = lineOfLocation.emplace(location, record.line);
            if (!first) {
                *error = where + "location " + std::to_string(location) +
                         " is given a second time (first on line " + std::to_string(given->second) +
                         ")";
                return std::nullopt;
            }
        }
        if (std::string problem = NewEntryProblem(entry); !problem.empty()) {
            *error = where + problem;
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The dialling check runs only after EntryProblem has passed, so it gets a number that is valid
// UTF-8, not empty and free of control characters. StoreOne applies EntryProblem alone.
std::string NewEntryProblem(const NewEntry& entry) {
    std::string problem = EntryProblem(entry);
    return problem.empty() ? network::NumberProblem(entry.number) : problem;
}

SimCard::SimCard(std::unique_ptr<CardDatabase> db, bool created)
    : db_(std::move(db)), created_(created) {}

// Destroying the unique_ptr needs the complete CardDatabase type, which is known here.
SimCard::~SimCard() = default;

std::unique_ptr<SimCard> SimCard::Open(const std::filesystem::path& deviceRoot,
                                       std::string* error) {
    bool created = false;
    std::unique_ptr<CardDatabase> db = CardDatabase::Open(deviceRoot, error, &created);
    if (!db) {
        return nullptr;
    }
    return std::unique_ptr<SimCard>(new SimCard(std::move(db), created));
}

std::optional<int> SimCard::Locations(std::string* error) {
    return db_->Locations(error);
}

bool SimCard::SetLocations(int locations, std::string* error) {
    return db_->SetLocations(locations, error);
}

std::optional<std::vector<SimEntry>> SimCard::List(std::string* error) {
    return db_->List(error);
}

// A batch of one; StoreAll answers one location per entry, so front() exists on success.
std::optional<int> SimCard::Store(const NewEntry& entry, std::string* error) {
    std::optional<std::vector<int>> stored = db_->StoreAll({entry}, error);
    if (!stored) {
        return std::nullopt;
    }
    return stored->front();
}

// Success is the presence of the list, not its contents: an empty batch gives an empty list and
// still returns true.
bool SimCard::StoreAll(const std::vector<NewEntry>& entries, std::string* error) {
    return db_->StoreAll(entries, error).has_value();
}

bool SimCard::Delete(int location, std::string* error) {
    return db_->Delete(location, error);
}

bool SimCard::Clear(std::string* error) {
    return db_->Clear(error);
}

bool SimCard::ReplaceAll(int locations, const std::vector<NewEntry>& entries,
                         std::string* error) {
    return db_->ReplaceAll(locations, entries, error);
}

// Adds to what the card holds without clearing it first. A parse error goes through why so that
// the name of the demo text can be put in front; a storage error is passed on as it is.
bool SimCard::PopulateDemo(std::string* error) {
    std::string why;
    std::optional<std::vector<NewEntry>> entries = ParseCsv(kDemoSim, &why);
    if (!entries) {
        *error = "emulator/demo/sim.csv: " + why;
        return false;
    }
    return StoreAll(*entries, error);
}

} // namespace handset::sim
