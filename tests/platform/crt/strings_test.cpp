// The string functions on 16-bit units.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "wcrt.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, because only the sign of such a result has a meaning.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(CrtStrings, LengthCopyAndConcatenate) {
    EXPECT_EQ(wcslen(u""), 0u);
    EXPECT_EQ(wcslen(u"Vantorel"), 8u);
    EXPECT_EQ(wcslen(u"a\U0001F600"), 3u); // units, not characters

    WCHAR buf[16];
    EXPECT_EQ(wcscpy(buf, u"SMS: "), buf);
    EXPECT_EQ(wcscat(buf, u"Inbox"), buf);
    EXPECT_EQ(std::u16string(buf), u"SMS: Inbox");
    EXPECT_EQ(wcscat(buf, u""), buf);
    EXPECT_EQ(std::u16string(buf), u"SMS: Inbox");
}

// Every start within an aligned block, texts and limits on both sides of a block's end.
TEST(CrtStrings, WcsnlenStopsAtTheEndOrTheLimit) {
    alignas(16) WCHAR buf[64];
    for (size_t start = 0; start < 8; ++start) {
        for (size_t length = 0; length < 40; ++length) {
            std::fill(std::begin(buf), std::end(buf), u'x');
            buf[start + length] = 0;
            for (size_t n = 0; n < 45; ++n) {
                ASSERT_EQ(wcsnlen(buf + start, n), std::min(length, n))
                    << "start " << start << ", length " << length << ", n " << n;
            }
        }
    }
}

// A text that ends where its page ends is read no further, whatever the limit.
TEST(CrtStrings, WcsnlenReadsNoPageAfterTheText) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* pages =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(pages) + page, page, PROT_NONE), 0);
    auto* end = reinterpret_cast<WCHAR*>(static_cast<char*>(pages) + page);
    for (size_t length = 0; length < 20; ++length) {
        WCHAR* text = end - length - 1;
        std::fill(text, end - 1, u'a');
        end[-1] = 0;
        EXPECT_EQ(wcsnlen(text, 1000), length);
    }
    munmap(pages, 2 * page);
}

TEST(CrtStrings, WcsncpyPadsAndDoesNotTerminateWhenFull) {
    WCHAR buf[6];
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(wcsncpy(buf, u"ab", 5), buf);
    // Two units are copied and three zeros fill up the count of 5; the sixth unit keeps its '#',
    // so nothing was written past the count.
    EXPECT_EQ(std::u16string(buf, 6), (std::u16string{u'a', u'b', 0, 0, 0, u'#'}));

    std::fill(std::begin(buf), std::end(buf), u'#');
    wcsncpy(buf, u"abcdefgh", 5);
    // The source is longer than the count, so there is no terminator and the string has to be
    // built with an explicit length.
    EXPECT_EQ(std::u16string(buf, 6), u"abcde#");
}

TEST(CrtStrings, WcsncatAppendsAtMostNAndTerminates) {
    WCHAR buf[8] = u"ab";
    // The count limits the units taken from the source and leaves out the terminator: 2 present, 3
    // added and 1 terminator use 6 of the 8 units.
    wcsncat(buf, u"cdefgh", 3);
    EXPECT_EQ(std::u16string(buf), u"abcde");
    wcsncat(buf, u"x", 5);
    EXPECT_EQ(std::u16string(buf), u"abcdex");
    wcsncat(buf, u"yz", 0);
    EXPECT_EQ(std::u16string(buf), u"abcdex");
}

struct CompareCase {
    const WCHAR* a;
    const WCHAR* b;
    int cmp;  // sign of wcscmp
    int icmp; // sign of _wcsicmp
};

TEST(CrtStrings, Compare) {
    const CompareCase cases[] = {
        {u"", u"", 0, 0},         {u"abc", u"abc", 0, 0},
        {u"abc", u"abd", -1, -1}, {u"abd", u"abc", 1, 1},
        {u"ab", u"abc", -1, -1},  {u"abc", u"ab", 1, 1},
        {u"SMS", u"sms", -1, 0},  {u"Sms", u"sMS", -1, 0},
        {u"[", u"a", -1, -1},    // '[' sorts before 'a' but after 'Z'
        {u"Z", u"[", -1, 1},     // case-blind: 'z' > '['
        {u"é", u"É", 1, 1},      // only ASCII letters fold
        {u"\xFFFF", u"a", 1, 1}, // units compare unsigned
    };
    for (const CompareCase& c : cases) {
        EXPECT_EQ(Sign(wcscmp(c.a, c.b)), c.cmp);
        EXPECT_EQ(Sign(_wcsicmp(c.a, c.b)), c.icmp);
    }
}

TEST(CrtStrings, CompareFirstN) {
    EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
    EXPECT_LT(wcsncmp(u"abcX", u"abcY", 4), 0);
    // The comparison ends at the common terminator, well before the count of 10.
    EXPECT_EQ(wcsncmp(u"ab", u"ab", 10), 0);
    EXPECT_GT(wcsncmp(u"abc", u"ab", 10), 0);
    EXPECT_EQ(wcsncmp(u"x", u"y", 0), 0);
}

TEST(CrtStrings, Search) {
    const WCHAR* text = u"a;b;c";
    EXPECT_EQ(wcschr(text, u';'), text + 1);
    EXPECT_EQ(wcsrchr(text, u';'), text + 3);
    EXPECT_EQ(wcschr(text, u'|'), nullptr);
    EXPECT_EQ(wcsrchr(text, u'|'), nullptr);
    // The terminator counts as part of the string, so searching for zero gives the position just
    // after the last character.
    EXPECT_EQ(wcschr(text, u'\0'), text + 5);
    EXPECT_EQ(wcsrchr(text, u'\0'), text + 5);

    const WCHAR* haystack = u"Mail List : 2.00 KB";
    EXPECT_EQ(wcsstr(haystack, u"List"), haystack + 5);
    EXPECT_EQ(wcsstr(haystack, u"KB"), haystack + 17);
    EXPECT_EQ(wcsstr(haystack, u""), haystack);
    EXPECT_EQ(wcsstr(haystack, u"KBs"), nullptr);
}

TEST(CrtStrings, SearchFindsOverlappingPrefix) {
    const WCHAR* text = u"aaab";
    // At offset 0 "aa" matches and the third unit does not. The search must go on from offset 1,
    // since skipping the units already matched would miss the result.
    EXPECT_EQ(wcsstr(text, u"aab"), text + 1);
    EXPECT_EQ(wcsstr(u"", u"a"), nullptr);
}

TEST(CrtStrings, MutableOverloadsReturnMutablePointers) {
    WCHAR buf[] = u"name|phone";
    // A non-const argument has to select the overload that returns WCHAR*, otherwise this would
    // not compile and the unit could not be overwritten through bar.
    WCHAR* bar = wcschr(buf, u'|');
    ASSERT_NE(bar, nullptr);
    *bar = 0;
    EXPECT_EQ(std::u16string(buf), u"name");
    WCHAR* found = wcsstr(buf, u"am");
    ASSERT_EQ(found, buf + 1);
    // The zero written over '|' now ends the string, so the 'e' of "phone" behind it must not be
    // found.
    WCHAR* last = wcsrchr(buf, u'e');
    EXPECT_EQ(last, buf + 3);
}

} // namespace
