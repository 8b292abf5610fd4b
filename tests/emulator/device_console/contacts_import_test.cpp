// Which of a card's numbers become the contact's mobile, home and work numbers, and
// which name it is shown by.
#include "contacts_import.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Feeds parsed cards to ContactFromVCard and compares the whole contact it returns, then checks
// that ReadVCardContacts adds nothing when its input fails. A case gives the card as shown name,
// first name, last name and numbers with their types and an optional preferred mark; the contact
// ends with the mobile, home and work numbers.
struct MappingCase {
    const char* name;
    VCard card;
    handset::poom::StoredContact contact;
};

void PrintTo(const MappingCase& c, std::ostream* out) {
    *out << c.name;
}

// In UntypedFillTheFreePlaces "3" is home by its type. The preferred "4" then becomes mobile ahead
// of "1", "1" gets the work place still free, and "2" is left out.
const MappingCase kMappingCases[] = {
    {"ByType",
     {"Ann Berg", "Ann", "Berg", {{"3", {"work"}}, {"2", {"home", "voice"}}, {"1", {"cell"}}}},
     {"Ann Berg", "Ann", "Berg", "1", "2", "3"}},
    {"PreferredWinsItsPlace",
     {"Ann", "", "", {{"1", {"cell"}}, {"2", {"cell"}, true}, {"3", {"home"}}, {"4", {"home"}}}},
     {"Ann", "", "", "2", "3", ""}},
    {"CellBeatsWorkOnOneNumber",
     {"Ann", "", "", {{"1", {"work", "cell"}}}},
     {"Ann", "", "", "1", "", ""}},
    {"FaxesAndPagersLeftOut",
     {"Ann", "", "", {{"1", {"home", "fax"}}, {"2", {"pager"}}, {"3", {"work"}}}},
     {"Ann", "", "", "", "", "3"}},
    {"UntypedFillTheFreePlaces",
     {"Ann", "", "", {{"1", {}}, {"2", {"voice"}}, {"3", {"home"}}, {"4", {}, true}}},
     {"Ann", "", "", "4", "3", "1"}},
    {"TextCapableIsMobile",
     {"Ann", "", "", {{"1", {"voice"}}, {"2", {"text"}}}},
     {"Ann", "", "", "2", "1", ""}},
    {"NameFromNWithoutFn", {"", "Ann", "Berg", {}}, {"Ann Berg", "Ann", "Berg", "", "", ""}},
    {"OnlyAFamilyName", {"", "", "Berg", {}}, {"Berg", "", "Berg", "", "", ""}},
};

class ContactMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ContactMapping, PlacesNumbersAndName) {
    EXPECT_EQ(ContactFromVCard(GetParam().card), GetParam().contact);
}

INSTANTIATE_TEST_SUITE_P(Cards, ContactMapping, ::testing::ValuesIn(kMappingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadVCardContacts, AppendsNothingFromABadFile) {
    std::istringstream in("BEGIN:VCARD\nVERSION:3.0\nFN:Ann\nEND:VCARD\nBEGIN:VCARD\n");
    std::vector<handset::poom::StoredContact> contacts(1);
    std::string error;
    EXPECT_FALSE(ReadVCardContacts(in, &contacts, &error));
    EXPECT_EQ(error, "line 5: a card without END:VCARD");
    EXPECT_EQ(contacts.size(), 1u);
}

} // namespace
