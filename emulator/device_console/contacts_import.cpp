/*
 * Turns vCard text into contacts with a name and at most one number each for mobile, home and
 * work. ReadVCardContacts parses the cards and passes each to ContactFromVCard, which sorts the
 * numbers by their types through PlaceOf and Choose and then fills the empty places with untyped
 * numbers. The built-in demonstration contacts take the same path from a string in memory and go
 * into the store in one AddAll call. No state is kept between calls.
 */
#include "contacts_import.h"

#include <algorithm>
#include <sstream>

extern const char kDemoContacts[];

namespace {

// The comparison is exact, so it counts on the parser giving type names in lower case.
bool HasType(const VCardPhone& phone, const char* type) {
    return std::find(phone.types.begin(), phone.types.end(), type) != phone.types.end();
}

enum class Place { Mobile, Home, Work, Any, None };

// The order of the tests decides for a number with several types: cell with fax is Mobile, home
// with fax is None, home with work is Home.
Place PlaceOf(const VCardPhone& phone) {
    if (HasType(phone, "cell") || HasType(phone, "text") || HasType(phone, "iphone")) {
        return Place::Mobile;
    }
    if (HasType(phone, "fax") || HasType(phone, "pager")) {
        return Place::None;
    }
    if (HasType(phone, "home")) {
        return Place::Home;
    }
    if (HasType(phone, "work")) {
        return Place::Work;
    }
    return Place::Any;
}

// The preferred number of those that want `place`, else the first.
const VCardPhone* Choose(const std::vector<VCardPhone>& phones, Place place) {
    const VCardPhone* chosen = nullptr;
    for (const VCardPhone& phone : phones) {
        // A later number replaces the chosen one only if it is preferred and the chosen one is
        // not, so of two preferred numbers the first stays.
        if (PlaceOf(phone) == place &&
            (chosen == nullptr || (phone.preferred && !chosen->preferred))) {
            chosen = &phone;
        }
    }
    return chosen;
}

} // namespace

handset::poom::StoredContact ContactFromVCard(const VCard& card) {
    handset::poom::StoredContact contact;
    contact.firstName = card.firstName;
    contact.lastName = card.lastName;
    contact.fileAs = card.formattedName;
    if (contact.fileAs.empty()) {
        // The space is added only between two names that are both there: "Ann" and "Lee" give "Ann
        // Lee", "Ann" alone gives "Ann". A card with no name at all leaves fileAs empty.
        contact.fileAs = card.firstName +
                         (card.firstName.empty() || card.lastName.empty() ? "" : " ") +
                         card.lastName;
    }
    // slots and places run in parallel, and the order of slots is also the order in which untyped
    // numbers fill the gaps below.
    std::string* slots[] = {&contact.mobile, &contact.home, &contact.work};
    const Place places[] = {Place::Mobile, Place::Home, Place::Work};
    for (int i = 0; i < 3; ++i) {
        if (const VCardPhone* phone = Choose(card.phones, places[i])) {
            *slots[i] = phone->number;
        }
    }
    // Numbers of no particular kind fill the places still free, in file order.
    std::vector<const VCardPhone*> general;
    for (const VCardPhone& phone : card.phones) {
        if (PlaceOf(phone) == Place::Any) {
            general.push_back(&phone);
        }
    }
    // Preferred numbers move to the front, and a stable partition keeps the file order within both
    // groups.
    std::stable_partition(general.begin(), general.end(),
                          [](const VCardPhone* phone) { return phone->preferred; });
    auto next = general.begin();
    // With home taken and untyped numbers A and B, A goes to mobile and B to work; numbers left
    // over after the last place are dropped.
    for (std::string* slot : slots) {
        if (slot->empty() && next != general.end()) {
            *slot = (*next++)->number;
        }
    }
    return contact;
}

// Appends to `contacts` without clearing it, and only after the whole input has parsed, so a
// failure leaves the vector as it was.
bool ReadVCardContacts(std::istream& in, std::vector<handset::poom::StoredContact>* contacts,
                       std::string* error) {
    std::vector<VCard> cards;
    if (!ReadVCards(in, &cards, error)) {
        return false;
    }
    for (const VCard& card : cards) {
        contacts->push_back(ContactFromVCard(card));
    }
    return true;
}

bool PopulateDemoContacts(handset::poom::ContactStore& store, std::string* error) {
    // The text is taken as a C string, so kDemoContacts has to end in a zero byte.
    std::istringstream in(kDemoContacts);
    std::vector<handset::poom::StoredContact> contacts;
    std::string why;
    if (!ReadVCardContacts(in, &contacts, &why)) {
        *error = "emulator/demo/contacts.vcf: " + why;
        return false;
    }
    return store.AddAll(contacts, error);
}
