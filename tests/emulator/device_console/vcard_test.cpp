// The vCard reader on cards shaped as phones and address books export them, and on
// broken files, which it refuses whole with the line of the fault.
#include "vcard.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// One card as a test wants it back. An empty name means the card gave none or gave it empty: the
// card with N but no FN expects "" as formattedName, so the reader must not make one up from Ann
// and Berg.
struct Expected {
    std::string formattedName;
    std::string firstName;
    std::string lastName;
    // Each phone is number, types, preferred, the order ReadsNamesAndNumbers unpacks. Types are in
    // lower case and in file order. PREF is no type but sets the flag: TEL;CELL;PREF gives
    // {"cell"} and true; type=pref in 3.0 and PREF=1 in 4.0 set it as well.
    std::vector<std::tuple<std::string, std::vector<std::string>, bool>> phones;
};

struct GoodCase {
    // Ends up as the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, or GoogleTest refuses it.
    const char* name;
    std::string text;
    // In file order. Empty for a text that holds no card: that is a success with nothing read, not
    // a fault.
    std::vector<Expected> cards;
};

void PrintTo(const GoodCase& c, std::ostream* out) {
    *out << c.name;
}

// Some rows turn on a single byte. In Version21SoftLineBreaks the break between "=C5=" and "=81"
// parts the two bytes of Ł, so the lines have to be joined and decoded before the text can be
// judged as UTF-8; the folded 3.0 card splits a character the same way. In the bare PHOTO the data
// lines have no leading space and run to the empty line. An empty TEL is dropped without a fault.
// From the 4.0 URI tel:+86-10-1234-5678;ext=42 only the number stays, and =80 in WINDOWS-1252 has
// to come out as €.
const GoodCase kGoodCases[] = {
    {"Version21QuotedPrintableUtf8",
     "BEGIN:VCARD\r\n"
     "VERSION:2.1\r\n"
     "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=98ster;Zo=C3=AB;;;\r\n"
     "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Zo=C3=AB =C3=98ster\r\n"
     "TEL;CELL;PREF:+45 12 34 56 78\r\n"
     "TEL;HOME;VOICE:+45 98 76 54 32\r\n"
     "END:VCARD\r\n",
     {{"Zoë Øster",
       "Zoë",
       "Øster",
       {{"+45 12 34 56 78", {"cell"}, true}, {"+45 98 76 54 32", {"home", "voice"}, false}}}}},
    {"Version21SoftLineBreaks",
     "BEGIN:VCARD\n"
     "VERSION:2.1\n"
     "N;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Wi=C5=9Bniewski;=C5=81ukasz;;;\n"
     "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C5=81ukasz Wi=C5=9Bniewski-Ko=\n"
     "walczyk =C5=\n"
     "=81=C3=B3d=C5=BA\n"
     "TEL;WORK:+48221234567\n"
     "END:VCARD\n",
     {{"Łukasz Wiśniewski-Kowalczyk Łódź",
       "Łukasz",
       "Wiśniewski",
       {{"+48221234567", {"work"}, false}}}}},
    {"Version21BarePhotoAndEmptyNumber",
     "BEGIN:VCARD\n"
     "VERSION:2.1\n"
     "N:Berg;Ann;;;\n"
     "TEL;CELL:\n"
     "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD\n"
     "/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8M\n"
     "\n"
     "TEL;VOICE:555-0100\n"
     "END:VCARD\n",
     {{"", "Ann", "Berg", {{"555-0100", {"voice"}, false}}}}},
    {"Version30FoldedWithGroups",
     "BEGIN:VCARD\r\n"
     "VERSION:3.0\r\n"
     "PRODID:-//Example Corp.//Phone OS 17.0//EN\r\n"
     "N:Παπαδόπουλος;Νίκος;;;\r\n"
     // Folded in the middle of a two-byte character, as a 75-octet folder does.
     "FN:Νίκος Παπαδόπουλος του \xCE\r\n"
     " \xA3\xCF\x89\xCE\xBA\xCF\x81\xCE\xAC\xCF\x84\xCE\xB7\r\n"
     "item1.TEL;type=CELL;type=VOICE;type=pref:+30 69 1234 5678\r\n"
     "item1.X-ABLabel:mobile\r\n"
     "TEL;TYPE=HOME,VOICE:+30 21 0123 4567\r\n"
     "NOTE:A note that is long enough to be folded over more than one line of th\r\n"
     " e file\\, with escapes\r\n"
     "END:VCARD\r\n",
     {{"Νίκος Παπαδόπουλος του Σωκράτη",
       "Νίκος",
       "Παπαδόπουλος",
       {{"+30 69 1234 5678", {"cell", "voice"}, true},
        {"+30 21 0123 4567", {"home", "voice"}, false}}}}},
    {"Version40UrisAndPref",
     "BEGIN:VCARD\n"
     "VERSION:4.0\n"
     "FN:王小明\n"
     "N:王;小明;;;\n"
     "TEL;TYPE=\"cell,voice\";PREF=1;VALUE=uri:tel:+86-138-0000-0000\n"
     "TEL;VALUE=uri;TYPE=work:tel:+86-10-1234-5678;ext=42\n"
     "TEL;TYPE=home:+86 10 8765 4321\n"
     "END:VCARD\n",
     {{"王小明",
       "小明",
       "王",
       {{"+86-138-0000-0000", {"cell", "voice"}, true},
        {"+86-10-1234-5678", {"work"}, false},
        {"+86 10 8765 4321", {"home"}, false}}}}},
    {"EscapesAndOtherCharsets",
     "BEGIN:VCARD\n"
     "VERSION:3.0\n"
     "FN:Smith\\, John\\; Jr.\n"
     "N:Smith\\;Jones;John;;;\n"
     "END:VCARD\n"
     "BEGIN:VCARD\n"
     "VERSION:2.1\n"
     "FN;CHARSET=ISO-8859-1:Ren\xE9 M\xFCller\n"
     "N;CHARSET=WINDOWS-1252;ENCODING=QUOTED-PRINTABLE:M=FCller;Ren=E9 =80;;;\n"
     "END:VCARD\n",
     {{"Smith, John; Jr.", "John", "Smith;Jones", {}}, {"René Müller", "René €", "Müller", {}}}},
    {"SeveralCardsBomAndBlankLines",
     "\xEF\xBB\xBF"
     "\n"
     "begin:vcard\n"
     "version:3.0\n"
     "fn:Ann\n"
     "tel;type=cell:1\n"
     "end:vcard\n"
     "\n"
     "   \n"
     "BEGIN:VCARD\n"
     "VERSION:3.0\n"
     "N:;;;;\n"
     "TEL:2\n"
     "END:VCARD",
     {{"Ann", "", "", {{"1", {"cell"}, false}}}, {"", "", "", {{"2", {}, false}}}}},
    {"NoCardsAtAll", "", {}},
};

class VCardGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(VCardGood, ReadsNamesAndNumbers) {
    std::istringstream in(GetParam().text);
    std::vector<VCard> cards;
    std::string error;
    ASSERT_TRUE(ReadVCards(in, &cards, &error)) << error;
    // The counts must agree before the loop: it runs over the cards read and indexes the expected
    // ones with the same i.
    ASSERT_EQ(cards.size(), GetParam().cards.size());
    for (size_t i = 0; i < cards.size(); ++i) {
        const Expected& expected = GetParam().cards[i];
        EXPECT_EQ(cards[i].formattedName, expected.formattedName) << "card " << i + 1;
        EXPECT_EQ(cards[i].firstName, expected.firstName) << "card " << i + 1;
        EXPECT_EQ(cards[i].lastName, expected.lastName) << "card " << i + 1;
        ASSERT_EQ(cards[i].phones.size(), expected.phones.size()) << "card " << i + 1;
        for (size_t k = 0; k < expected.phones.size(); ++k) {
            const auto& [number, types, preferred] = expected.phones[k];
            EXPECT_EQ(cards[i].phones[k].number, number);
            EXPECT_EQ(cards[i].phones[k].types, types) << number;
            EXPECT_EQ(cards[i].phones[k].preferred, preferred) << number;
        }
    }
}

// The lambda takes the row's name, so a case can be run alone as
// Cards/VCardGood.ReadsNamesAndNumbers/NoCardsAtAll; without it the cases would be numbered and
// shift with a row put in between.
INSTANTIATE_TEST_SUITE_P(Cards, VCardGood, ::testing::ValuesIn(kGoodCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::string text;
    std::string error;
};

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

// A good card first: the file is refused whole all the same.
const std::string kGoodCard = "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\nTEL:1\nEND:VCARD\n";

const BadCase kBadCases[] = {
    {"NoEnd", kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nFN:Bo\n", "line 6: a card without END:VCARD"},
    {"BadQuotedPrintable",
     kGoodCard + "BEGIN:VCARD\nVERSION:2.1\nFN;ENCODING=QUOTED-PRINTABLE:Ann=ZZ\nEND:VCARD\n",
     "line 8: bad quoted-printable text"},
    {"UnknownVersion", kGoodCard + "BEGIN:VCARD\nVERSION:5.0\nFN:Bo\nEND:VCARD\n",
     "line 7: unsupported vCard version \"5.0\""},
    {"NoVersion", kGoodCard + "BEGIN:VCARD\nFN:Bo\nEND:VCARD\n",
     "line 8: the card of line 6 has no VERSION"},
    {"NoName", kGoodCard + "BEGIN:VCARD\nVERSION:4.0\nTEL:2\nEND:VCARD\n",
     "line 9: the card of line 6 has no name (FN or N)"},
    {"NotAProperty",
     kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nFN:Bo\nthis is no property\nEND:VCARD\n",
     "line 9: not a property (no ':')"},
    {"BadPropertyName",
     kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nFN:Bo\nsome thing: else\nEND:VCARD\n",
     "line 9: not a property name: \"some thing\""},
    {"OutsideACard", kGoodCard + "FN:Stray\n", "line 6: outside a card (BEGIN:VCARD missing)"},
    {"EndWithoutBegin", kGoodCard + "END:VCARD\n", "line 6: outside a card (BEGIN:VCARD missing)"},
    {"Nested", "BEGIN:VCARD\nVERSION:2.1\nAGENT:\nBEGIN:VCARD\nEND:VCARD\nEND:VCARD\n",
     "line 4: BEGIN:VCARD inside the card of line 1"},
    {"OtherObject", "BEGIN:VCALENDAR\nEND:VCALENDAR\n", "line 1: BEGIN:VCALENDAR is not a vCard"},
    {"NotUtf8", kGoodCard + "BEGIN:VCARD\nVERSION:2.1\nFN:Ren\xE9\nEND:VCARD\n",
     "line 8: text that is not UTF-8 (and no CHARSET names its encoding)"},
    {"NulInAName",
     kGoodCard + "BEGIN:VCARD\nVERSION:2.1\nFN;ENCODING=QUOTED-PRINTABLE:A=00B\nEND:VCARD\n",
     "line 8: text that is not UTF-8 (and no CHARSET names its encoding)"},
    {"UnsupportedCharset",
     kGoodCard + "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=SHIFT_JIS:x\nEND:VCARD\n",
     "line 8: unsupported CHARSET SHIFT_JIS"},
    {"Base64Name", kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nFN;ENCODING=b:QW5u\nEND:VCARD\n",
     "line 8: a name or number in ENCODING=B (only quoted-printable is read)"},
    // A number holding ';' would send to two when picked; a name holding a line break would
    // list as two contacts.
    {"TwoNumbersInOneEscaped",
     kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nFN:Bo\nTEL;TYPE=CELL:+1555\\;+1666\nEND:VCARD\n",
     "line 9: the number holds ';', which parts two numbers: \"+1555;+1666\""},
    {"TwoNumbersInOne", kGoodCard + "BEGIN:VCARD\nVERSION:2.1\nFN:Bo\nTEL:+1555;+1666\nEND:VCARD\n",
     "line 9: the number holds ';', which parts two numbers: \"+1555;+1666\""},
    {"ANumberWithoutDigits", kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nFN:Bo\nTEL: - \nEND:VCARD\n",
     "line 9: the number holds no digit: \"-\""},
    {"AnEscapeInAName", kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nFN:Bo\x1B[2J\nEND:VCARD\n",
     "line 8: the name holds a control character: \"Bo\\x1B[2J\""},
    {"ALineBreakInAName", kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nN:Ann\\nBob;Cy\nEND:VCARD\n",
     "line 8: the name holds a control character: \"Ann\\x0ABob\""},
    {"ALongBadNameIsQuotedCut",
     kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nFN:Bo\n" + std::string(5000, 'y') + " x:1\nEND:VCARD\n",
     "line 9: not a property name: \"" + std::string(80, 'y') + "...\""},
    // The fault is reported where its folded line starts.
    {"FoldedBadLine",
     kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nFN;CHARSET=KOI8-R:Bo\n and more\nEND:VCARD\n",
     "line 8: unsupported CHARSET KOI8-R"},
};

class VCardBad : public ::testing::TestWithParam<BadCase> {};

// The vector goes in with one card of the caller's. All rows but Nested and OtherObject put
// kGoodCard before the fault, so a reader that added cards as it went would leave two here.
TEST_P(VCardBad, IsRefusedWholeWithTheLineOfTheFault) {
    std::istringstream in(GetParam().text);
    std::vector<VCard> cards(1); // what the caller had stays, and nothing is added
    cards[0].formattedName = "kept";
    std::string error;
    // EXPECT, not ASSERT: if the reader wrongly accepts the text, the checks of the message and of
    // the caller's card still run and show what it did.
    EXPECT_FALSE(ReadVCards(in, &cards, &error));
    EXPECT_EQ(error, GetParam().error);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].formattedName, "kept");
}

INSTANTIATE_TEST_SUITE_P(Files, VCardBad, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
