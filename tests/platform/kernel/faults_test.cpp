/*
 * Checks the fault rules that make chosen platform calls fail on demand. A rule names a call,
 * optionally narrowed by a qualifier after "@", and gives the call number to fail and a result;
 * faults::Check counts a call and returns the result of the rule that fires, or nothing. The tests
 * first drive Check directly, then go through LocalAlloc, CreateThread and CreateMutexW, which
 * consult it themselves. Rules and counts are shared state, so each test's numbers hold only from
 * a fresh start or after Clear.
 */
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "handset/faults.h"
#include "handset/heap.h"
#include "temp_device.h"

namespace {

namespace faults = handset::faults;

class KernelFaults : public TempDeviceTest {};

// Which of `calls` checks of `name` fail, 1-based.
std::vector<int> FailingCalls(std::string_view name, int calls, std::string_view qualifier = {}) {
    // Positions are counted from the start of this helper call, while rules count from the last
    // Clear; the two agree only for a name not checked before.
    std::vector<int> failing;
    for (int i = 1; i <= calls; ++i) {
        if (faults::Check(name, qualifier)) {
            failing.push_back(i);
        }
    }
    return failing;
}

// Call number 0 means every call. Several rules may stand for one name, each firing on its own
// number, so 2 and 4 both fail.
TEST_F(KernelFaults, FiresOnTheNthCallOrOnEveryCall) {
    faults::Add({"MAPILogonEx", 3, 0});
    EXPECT_EQ(FailingCalls("MAPILogonEx", 5), std::vector<int>({3}));
    EXPECT_TRUE(FailingCalls("OtherCall", 5).empty());

    faults::Add({"SHCreateMenuBar", 0, 0});
    EXPECT_EQ(FailingCalls("SHCreateMenuBar", 3), std::vector<int>({1, 2, 3}));

    faults::Add({"SimReadPhonebookEntry", 2, 0});
    faults::Add({"SimReadPhonebookEntry", 4, 0});
    EXPECT_EQ(FailingCalls("SimReadPhonebookEntry", 5), std::vector<int>({2, 4}));
}

TEST_F(KernelFaults, GivesTheResultOfTheRuleThatFires) {
    faults::Add({"IMAPITable::QueryRows", 2, 0x80004005});
    faults::Add({"IMAPITable::QueryRows", 0, 7});
    // On call 1 the first rule is still waiting for call 2, so the second, which fires on every
    // call, answers with 7. On call 2 both would fire and the earlier one wins.
    EXPECT_EQ(faults::Check("IMAPITable::QueryRows"), 7); // first matching rule that fires
    EXPECT_EQ(faults::Check("IMAPITable::QueryRows"), 0x80004005);
    // The result is held as a positive 64-bit number; only the cast to 32 bits makes it the
    // negative HRESULT.
    EXPECT_EQ(static_cast<HRESULT>(0x80004005), E_FAIL);
}

TEST_F(KernelFaults, QualifiersNarrowARuleAndCountApart) {
    faults::Add({"_wfopen@w", 2, 0});
    EXPECT_EQ(FailingCalls("_wfopen", 3, "r"), std::vector<int>());
    // The failing "w" call is the second with that qualifier but the fifth of the name, which
    // shows that the rule uses the qualifier's own count.
    EXPECT_EQ(FailingCalls("_wfopen", 3, "w"), std::vector<int>({2}));
    EXPECT_EQ(faults::CallCount("_wfopen"), 6u);
    EXPECT_EQ(faults::CallCount("_wfopen@r"), 3u);
    EXPECT_EQ(faults::CallCount("_wfopen@w"), 3u);

    // A rule without qualifier counts every call of the name.
    faults::Add({"_wfopen", 8, 0});
    // Six calls were made above, so this is the seventh and the next the eighth, where the new
    // rule fires whatever the qualifier.
    EXPECT_FALSE(faults::Check("_wfopen", "r"));
    EXPECT_TRUE(faults::Check("_wfopen", "r"));
}

TEST_F(KernelFaults, ClearForgetsRulesAndCounts) {
    faults::Add({"CreateThread", 0, 0});
    ASSERT_TRUE(faults::Check("CreateThread"));
    faults::Clear();
    EXPECT_EQ(faults::CallCount("CreateThread"), 0u);
    EXPECT_FALSE(faults::Check("CreateThread"));
    // A check is counted even when no rule exists for its name.
    EXPECT_EQ(faults::CallCount("CreateThread"), 1u);
}

TEST_F(KernelFaults, ParsesRuleTexts) {
    struct Case {
        const char* text;
        const char* name;
        unsigned nth;
        int64_t result;
    };
    // The form is name, then optionally the call number, then optionally the result, parted by
    // single colons. The "::" inside a method name does not part anything, so
    // IMAPITable::QueryRows:3:-5 reads as call 3 with result -5.
    const Case good[] = {
        {"CreateThread", "CreateThread", 0, 0},
        {"LocalAlloc@2216:1", "LocalAlloc@2216", 1, 0},
        {"MAPILogonEx:0:0x80004005", "MAPILogonEx", 0, 0x80004005},
        {"IMAPITable::QueryRows:3:-5", "IMAPITable::QueryRows", 3, -5},
        {"IMsgStore::OpenEntry", "IMsgStore::OpenEntry", 0, 0},
        {"_wfopen@w:2:12", "_wfopen@w", 2, 12},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        // Restarts the counts, since two cases name the same method as other tests' rules do and
        // each case counts from call 1.
        faults::Clear();
        ASSERT_TRUE(faults::AddFromText(c.text));
        // The rule fires on its call only, with its result.
        std::string_view name(c.name);
        std::string_view qualifier;
        if (size_t at = name.find('@'); at != std::string_view::npos) {
            qualifier = name.substr(at + 1);
            name = name.substr(0, at);
        }
        for (unsigned i = 1; i < c.nth; ++i) {
            EXPECT_FALSE(faults::Check(name, qualifier));
        }
        // Compared as an optional because 0 is a valid result: a fault that fires with 0 differs
        // from no fault at all.
        EXPECT_EQ(faults::Check(name, qualifier), std::optional<int64_t>(c.result));
    }
    // A colon must be followed by a complete number, a call number may not be negative, and
    // 99999999999 does not fit in 32 bits.
    const char* const bad[] = {
        "",        ":1",        "Call:",      "Call:x",     "Call:-1",
        "Call:1:", "Call:1:0x", "Call:1:12z", "Call:1:2:3", "Call:99999999999"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        faults::Clear();
        EXPECT_FALSE(faults::AddFromText(text));
        EXPECT_FALSE(faults::Check("Call"));
    }
}

// LocalAlloc passes the requested size as the qualifier, so only requests of exactly 2216 bytes
// fail. A failed one adds no live block, and the rule's result 0 gives the usual out-of-memory
// error.
TEST_F(KernelFaults, LocalAllocFailsBySize) {
    faults::Add({"LocalAlloc@2216", 0, 0});
    size_t live = handset::heap::LiveBlocks();
    HLOCAL small = LocalAlloc(LPTR, 36);
    EXPECT_NE(small, nullptr);
    SetLastError(0);
    EXPECT_EQ(LocalAlloc(LPTR, 2216), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(handset::heap::LiveBlocks(), live + 1);
    EXPECT_EQ(faults::CallCount("LocalAlloc"), 2u);
    EXPECT_EQ(faults::CallCount("LocalAlloc@2216"), 1u);
    LocalFree(small);
}

TEST_F(KernelFaults, LocalAllocFailsOnTheNthCallWithTheGivenError) {
    ASSERT_TRUE(faults::AddFromText("LocalAlloc:2:14"));
    HLOCAL first = LocalAlloc(LPTR, 8);
    HLOCAL second = LocalAlloc(LPTR, 8);
    HLOCAL third = LocalAlloc(LPTR, 8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    // The third allocation succeeded in between and left the error of the second in place. 14 is
    // the value of ERROR_OUTOFMEMORY, so the rule's result became the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OUTOFMEMORY));
    EXPECT_NE(third, nullptr);
    LocalFree(first);
    LocalFree(third);
}

DWORD WINAPI CountCall(LPVOID parameter) {
    ++*static_cast<int*>(parameter);
    return 0;
}

TEST_F(KernelFaults, CreateThreadFailsWithoutStartingTheThread) {
    faults::Add({"CreateThread", 1, 0});
    int calls = 0;
    DWORD id = 77;
    EXPECT_EQ(CreateThread(nullptr, 0, CountCall, &calls, 0, &id), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // The failed call must not write the id, so the 77 put there beforehand remains.
    EXPECT_EQ(id, 77u);
    HANDLE thread = CreateThread(nullptr, 0, CountCall, &calls, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The wait must come before calls is read: it makes sure the thread has finished its
    // increment, and keeps the local variable alive while the thread uses it.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(thread);
    EXPECT_EQ(calls, 1);
}

TEST_F(KernelFaults, CreateMutexFailsAndLeavesTheNameFree) {
    faults::Add({"CreateMutexW", 1, 0});
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Vantorel"), nullptr);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Vantorel");
    ASSERT_NE(mutex, nullptr);
    // Success, not ERROR_ALREADY_EXISTS, shows that the failed call before it left no mutex under
    // the name.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(mutex);
}

// The front-ends refuse a --fault that names no call; the list they check must name
// every call that checks for a fault, and nothing else.
TEST(KernelFaultNames, ListNamesEveryCallThatChecksForAFault) {
    // Finds names given as a string literal in the first argument, even on the next line. A
    // literal containing "@" does not match, so qualifiers stay out of the set.
    const std::regex site(
        R"((?:faults::Check|faults::CheckQualified|faults::KillPoint|FaultResult|AllocationFault|GammuCall)\(\s*"([^"@]+)\")");
    std::set<std::string> checked;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(VT_SOURCE_DIR "/platform")) {
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // Kept in a named string because the regex iterators point into it and need it to outlive
        // the loop.
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), site), end; it != end; ++it) {
            checked.insert((*it)[1]);
        }
    }
    std::set<std::string> listed;
    for (std::string_view name : faults::KnownNames()) {
        listed.insert(std::string(name));
    }
    // Comparing sets ignores order and repeated sites, and fails both for a checked call that is
    // not listed and for a listed name that nothing checks.
    EXPECT_EQ(listed, checked);
    EXPECT_TRUE(faults::IsKnownName("LocalAlloc@2216"));
    EXPECT_FALSE(faults::IsKnownName("NoSuchCall"));
    EXPECT_FALSE(faults::IsKnownName(""));
}

} // namespace
