// The bytes on disk: UTF-8 round trips, unpaired surrogates and ill-formed input.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "device_files.h"
#include "wcrt.h"

namespace {

using CrtUtf8File = DeviceFiles;

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned char because a negative char would give a negative index
    // into digits.
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

std::string HexUnits(const std::u16string& units) {
    std::string out;
    // Four hex digits, a space and the terminator need 6 of these 8 chars.
    char buf[8];
    for (char16_t u : units) {
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
        out += buf;
    }
    return out;
}

// Everything fgetws gives for the file, concatenated; each call with a buffer of n.
std::u16string ReadAll(FILE* f, int n = 1024) {
    std::u16string all;
    std::u16string buf(static_cast<size_t>(n), u'#');
    while (fgetws(buf.data(), n, f) != nullptr) {
        // Appending stops at the first zero unit, so this suits only files without zero bytes.
        all += buf.c_str();
    }
    return all;
}

struct RoundTrip {
    std::u16string text;
    std::string bytes;
};

TEST_F(CrtUtf8File, RoundTrips) {
    // Several rows sit on the borders between encoded lengths: U+007F takes one byte, U+0080 and
    // U+07FF two, U+0800 and U+FFFF three, U+10000 four. U+D7FF and U+E000 are the neighbours of
    // the surrogate range and must pass as ordinary characters.
    const RoundTrip cases[] = {
        {u"Work|Ann;+15550100\n", "Work|Ann;+15550100\n"},
        {u"\u007F\u0080", "\x7F\xC2\x80"},
        {u"Grüße \u07FF\u0800", "Gr\xC3\xBC\xC3\x9F"
                                "e \xDF\xBF\xE0\xA0\x80"},
        {u"日本語\n", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n"},
        {u"\uD7FF\uE000\uFFFD\uFFFF", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xEF\xBF\xBF"},
        {u"\U00010000 \U0001F600 \U0010FFFF", "\xF0\x90\x80\x80 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
    };
    for (const RoundTrip& c : cases) {
        FILE* out = _wfopen(u"\\f.txt", u"w");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(fputws(c.text.c_str(), out), 0);
        fclose(out);
        // The bytes are checked before the file is read back, because a writer and a reader with
        // matching mistakes would still return the same text.
        EXPECT_EQ(Hex(ReadBytes("f.txt")), Hex(c.bytes)) << HexUnits(c.text);

        FILE* in = _wfopen(u"\\f.txt", u"r");
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(HexUnits(ReadAll(in)), HexUnits(c.text));
        fclose(in);
    }
}

TEST_F(CrtUtf8File, UnpairedSurrogatesAreWrittenAsReplacement) {
    // Each unpaired half becomes EF BF BD, the encoding of U+FFFD. In the last row the first high
    // half has no partner and is replaced, and the next two units still form a pair. The literals
    // are split before 'b' because a hex escape would take it as another digit.
    const RoundTrip cases[] = {
        {u"a\xD83D"
         u"b",
         "a\xEF\xBF\xBD"
         "b"},
        {u"a\xDE00"
         u"b",
         "a\xEF\xBF\xBD"
         "b"},
        {u"end\xD83D", "end\xEF\xBF\xBD"},
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // reversed halves are no pair
        {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const RoundTrip& c : cases) {
        FILE* out = _wfopen(u"\\f.txt", u"w");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(fputws(c.text.c_str(), out), 0);
        fclose(out);
        EXPECT_EQ(Hex(ReadBytes("f.txt")), Hex(c.bytes)) << HexUnits(c.text);
    }
}

struct InvalidCase {
    const char* what;
    std::string bytes;
    std::u16string text;
};

// One U+FFFD per maximal subpart of an ill-formed sequence.
TEST_F(CrtUtf8File, InvalidBytesReadAsReplacement) {
    // A sequence that is well formed until it breaks off gives one replacement: F0 9F 98 before
    // 'A' is one U+FFFD. E0 cannot be followed by 80, so in E0 80 AF each byte stands alone and
    // gives three. In the mixed row F1 80 80, E1 80 and C2 give one each before 'b'. The byte that
    // breaks a sequence is read again, so no letter or newline is swallowed.
    const InvalidCase cases[] = {
        {"lone continuation",
         "a\x80"
         "b",
         u"a\uFFFDb"},
        {"bytes never used", "\xC0\xC1\xF5\xFF\xFE", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"truncated three bytes",
         "\xE2\x82"
         "A",
         u"\uFFFDA"},
        {"truncated four bytes",
         "\xF0\x9F\x98"
         "A",
         u"\uFFFDA"},
        {"truncated before the newline", "x\xC3\nnext\n", u"x\uFFFD\nnext\n"},
        {"truncated at the end", "x\xE2\x82", u"x\uFFFD"},
        {"lead after lead", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
        {"mixed", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"a stored replacement is a character", "\xEF\xBF\xBD", u"\uFFFD"},
    };
    for (const InvalidCase& c : cases) {
        WriteBytes("f.txt", c.bytes);
        FILE* in = _wfopen(u"\\f.txt", u"r");
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(HexUnits(ReadAll(in)), HexUnits(c.text)) << c.what;
        EXPECT_NE(feof(in), 0) << c.what;
        fclose(in);
    }
}

// Whatever the (nonzero) bytes, reading ends, every newline byte ends a line, no unpaired surrogate
// comes out, and the small buffer of the signature reader gives the same text.
TEST_F(CrtUtf8File, ArbitraryBytesLoseNoLine) {
    // The fixed seed gives the same sequence of random numbers in every run, so a failure can be
    // repeated.
    std::mt19937 random(20040405);
    std::uniform_int_distribution<int> byte(1, 255); // zero bytes: NulByteStaysInsideTheLine
    std::string bytes;
    for (int i = 0; i < 1 << 16; ++i) {
        // Every 97th byte, starting with the first, is a newline, so the 65,536 bytes hold at
        // least 676 of them besides the random ones.
        bytes += static_cast<char>(i % 97 == 0 ? '\n' : byte(random));
    }
    WriteBytes("f.txt", bytes);

    FILE* in = _wfopen(u"\\f.txt", u"r");
    ASSERT_NE(in, nullptr);
    std::u16string text;
    size_t lines = 0;
    WCHAR buf[1024];
    while (fgetws(buf, 1024, in) != nullptr) {
        std::u16string piece(buf);
        // Only a piece that ends in a newline counts, so a line spread over several pieces counts
        // once. A CR that merges with its newline does not change the number.
        lines += !piece.empty() && piece.back() == u'\n';
        text += piece;
    }
    EXPECT_NE(feof(in), 0);
    fclose(in);
    EXPECT_EQ(lines, static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF) {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                << "at " << i;
            // The low half has just been checked with its high half; without this step the next
            // round would report it as unpaired.
            ++i;
        } else {
            ASSERT_FALSE(text[i] >= 0xDC00 && text[i] <= 0xDFFF) << "at " << i;
        }
    }

    FILE* again = _wfopen(u"\\f.txt", u"r");
    ASSERT_NE(again, nullptr);
    std::u16string whole;
    std::u16string small(50, u'#');
    while (fgetws(small.data(), 50, again) != nullptr) {
        // The view ends at the terminator, so leftovers of a longer earlier piece are not
        // appended.
        whole.append(small.data(), std::u16string_view(small.data()).size());
    }
    fclose(again);
    // The smaller buffer cuts the lines at other places, but the joined text must be the same.
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long strings.
    EXPECT_TRUE(whole == text);
}

} // namespace
