// A reader of vCard files (2.1, 3.0 and 4.0) as phones and address books export them:
// the names and the telephone numbers of each card, nothing else.
#pragma once

#include <istream>
#include <string>
#include <vector>

struct VCardPhone {
    std::string number; // as written; a 4.0 "tel:" URI loses its scheme
    std::vector<std::string>
        types;              // lower case, in file order: "cell", "home", "work", "voice" ...
    bool preferred = false; // PREF (2.1), TYPE=pref (3.0) or PREF=n (4.0)
};

struct VCard {
    std::string formattedName;      // FN, UTF-8
    std::string firstName;          // N's given name
    std::string lastName;           // N's family name
    std::vector<VCardPhone> phones; // TEL lines in file order
};

// Reads every card of `in` and appends them to `cards`. All or nothing: on a bad card
// nothing is appended, false is answered and `error` says "line N: why" with the
// 1-based line where the bad card or line starts.
bool ReadVCards(std::istream& in, std::vector<VCard>* cards, std::string* error);
