// CSV import files: with and without a header, quoted fields, and the line of a fault.
#include "sim_test_support.h"

using handset::sim::NewEntry;
using handset::sim::ParseCsv;

namespace {

// One file's text with its expected outcome, either entries or a fragment of the error message.
struct CsvCase {
    const char* name;
    std::string text;
    std::vector<NewEntry> entries; // empty with an error expected
    std::string error;             // empty: none expected
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of CsvCase;
// without it a failure would print the struct's raw bytes.
void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class SimCsvTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(SimCsvTest, Parses) {
    const CsvCase& c = GetParam();
    std::string error;
    auto entries = ParseCsv(c.text, &error);
    // A case with an error ends here, so its entries are never compared. The message is searched
    // for a fragment, which lets a case name just the line and the start of the reason.
    if (!c.error.empty()) {
        EXPECT_FALSE(entries);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    // An empty file passes this check too: it parses to a list with no entries, which differs from
    // no list at all.
    ASSERT_TRUE(entries) << error;
    // Must stop the test on a mismatch, since the loop indexes both lists by the expected size.
    ASSERT_EQ(entries->size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
        // Compares optionals: an entry without a location must come back without one, not with 0.
        EXPECT_EQ((*entries)[i].location, c.entries[i].location) << i;
        EXPECT_EQ((*entries)[i].name, c.entries[i].name) << i;
        EXPECT_EQ((*entries)[i].number, c.entries[i].number) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SimCsvTest,
    ::testing::Values(
        CsvCase{"NameNumberLines",
                "Ann,+1\r\nBob , +2\n\n",
                {{{}, "Ann", "+1"}, {{}, "Bob", "+2"}},
                ""},
        CsvCase{"HeaderInAnyOrderWithLocation",
                "\xEF\xBB\xBFNumber,Location,Name\n+1,4,Ann\n",
                {{4, "Ann", "+1"}},
                ""},
        CsvCase{"HeaderWithoutLocation", "name,number\nAnn,+1", {{{}, "Ann", "+1"}}, ""},
        CsvCase{"QuotedFields",
                "\"Smith, Ann\",+1\n\"Say \"\"hi\"\"\",\"+2\"\n",
                {{{}, "Smith, Ann", "+1"}, {{}, "Say \"hi\"", "+2"}},
                ""},
        CsvCase{"QuotedLineBreakIsRefused",
                "Ann,+1\n\"A\nB\",+1\n",
                {},
                "line 2: the name holds a control"},
        CsvCase{"EmptyFile", "", {}, ""},
        CsvCase{"TooManyFields", "Ann,+1\nBob,+2,x\n", {}, "line 2: expected 2 fields"},
        CsvCase{"UnclosedQuote", "Ann,+1\n\"Bob,+2\n", {}, "line 2: a quote is not closed"},
        CsvCase{"TextAfterQuote", "\"Bob\"x,+2\n", {}, "line 1: text after a closing quote"},
        CsvCase{"BadLocation", "location,name,number\nfour,Ann,+1\n", {}, "line 2: the location"},
        CsvCase{"EmptyNumber", "Ann,\n", {}, "line 1: the number is empty"},
        CsvCase{"LongName", std::string(300, 'x') + ",+1\n", {}, "longer than 255"},
        CsvCase{"ALocationTwice",
                "location,name,number\n3,Ann,+1\n4,Bob,+2\n3,Cy,+3\n",
                {},
                "line 4: location 3 is given a second time (first on line 2)"},
        CsvCase{"ANumberOfTwoNumbers",
                "Ann,+1;+2\n",
                {},
                "line 1: the number holds ';', which parts two numbers"},
        CsvCase{"ANumberOfSpaces", "Ann,\"   \"\n", {}, "line 1: the number holds no digit"},
        CsvCase{"ANumberOfADash", "Ann,-\n", {}, "line 1: the number holds no digit"},
        CsvCase{"ANumberOfLetters", "Ann,call me\n", {}, "line 1: the number holds a character"},
        CsvCase{"ANumberAsPeopleWriteIt",
                "Ann,+1 (555) 010-0 p12#\n",
                {{{}, "Ann", "+1 (555) 010-0 p12#"}},
                ""},
        CsvCase{"ALongBadLocationIsQuotedCut",
                "location,name,number\n" + std::string(5000, 'x') + ",Ann,+1\n",
                {},
                "line 2: the location \"" + std::string(80, 'x') + "...\" is not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
