/*
 * Sorts the words in one pass into option values, flags and positional words, which the other
 * methods look up. Parse appends without clearing, so each command line needs its own object.
 */
#include "arguments.h"

#include <algorithm>

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

} // namespace

bool Arguments::Parse(const std::vector<std::string>& words, const std::vector<std::string>& valued,
                      const std::vector<std::string>& flags, std::string* error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // "-" and "-x" fail this test for a leading "--" and so count as positional.
        if (optionsEnded || word.size() < 2 || word.compare(0, 2, "--") != 0) {
            positional_.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (Contains(valued, word)) {
            if (i + 1 == words.size()) {
                *error = word + " needs a value";
                return false;
            }
            // Value sees what this pass has stored so far, which is how a repeat is found.
            if (Value(word)) {
                *error = word + " given twice";
                return false;
            }
            // The next word is taken as it stands, even if it begins with "--"; ++i keeps the loop
            // from reading it again.
            values_.emplace_back(word, words[++i]);
        } else if (Contains(flags, word)) {
            flags_.push_back(word);
        } else {
            *error = "unknown option " + word;
            return false;
        }
    }
    return true;
}

std::optional<std::string> Arguments::Value(const std::string& option) const {
    for (const auto& [name, value] : values_) {
        if (name == option) {
            return value;
        }
    }
    return std::nullopt;
}

bool Arguments::Has(const std::string& flag) const {
    return Contains(flags_, flag);
}
