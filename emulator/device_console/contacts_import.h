// Contacts from vCard files into a device's contact database: the console's import and
// the demonstration handset's contacts (emulator/demo/contacts.vcf).
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "handset/contacts_store.h"
#include "vcard.h"

// The display name is FN, else the given and family names; the numbers go by their
// types: cell (or text) to mobile, home, work; faxes and pagers are left out. A number
// without any of those types takes the first of mobile, home and work still free. Where
// several numbers want one place, the preferred one wins, else the first.
handset::poom::StoredContact ContactFromVCard(const VCard& card);

// The contacts of every card of `in`, or false with ReadVCards' error.
bool ReadVCardContacts(std::istream& in, std::vector<handset::poom::StoredContact>* contacts,
                       std::string* error);

// The demonstration contacts.
bool PopulateDemoContacts(handset::poom::ContactStore& store, std::string* error);
