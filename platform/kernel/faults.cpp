// The fault registry: rules and per-call counts, shared by every thread.
#include "handset/faults.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <map>
#include <mutex>
#include <vector>

namespace handset::faults {
namespace {

// Decides whether a named platform call should fail on purpose, and counts the calls it is asked
// about. Rules come in through Add, directly or parsed from text of the form name, name:nth or
// name:nth:result. CheckWatched then raises the counts for a call and looks for a rule that fits
// them; WatchedHResult turns its answer into an HRESULT. Rules and counts live in one registry
// under one mutex, so counting and matching form a single step across threads.
struct Registry {
    std::mutex lock;
    std::vector<Rule> rules;
    std::map<std::string, unsigned, std::less<>> counts;
};

Registry& TheRegistry() {
    // Never destroyed: platform threads may still check faults while the process exits.
    static Registry* registry = new Registry;
    return *registry;
}

// Splits at single colons only, so that "IMAPITable::QueryRows:2" keeps its "::".
std::vector<std::string_view> SplitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ':') {
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == ':') {
            ++i;
            continue;
        }
        fields.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    fields.push_back(text.substr(start));
    return fields;
}

// The whole text must be digits: "2x" stores 2 yet returns false, so the value counts only on
// success.
bool ParseUnsigned(std::string_view text, unsigned* value) {
    if (text.empty()) {
        return false;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

// Decimal or 0x hex, optionally negative; "0x80004005" keeps its 32-bit value.
bool ParseResult(std::string_view text, int64_t* value) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is too short for this branch and fails below as decimal, at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return false;
    }
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The magnitude is parsed unsigned, so a second minus sign is refused, and the limit keeps
    // both the cast and the negation within int64_t.
    if (error != std::errc() || end != text.data() + text.size() || magnitude > INT64_MAX) {
        return false;
    }
    *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// The caller must hold the registry's lock. The map compares string views directly, so a key
// string is built only for a name's first call.
unsigned Bump(Registry& registry, std::string_view key) {
    auto it = registry.counts.find(key);
    if (it == registry.counts.end()) {
        it = registry.counts.emplace(std::string(key), 0).first;
    }
    return ++it->second;
}

} // namespace

namespace detail {
// Relaxed order is enough for this flag, since the rules and counts themselves are read under the
// registry's mutex.
std::atomic<bool> watching{false};
} // namespace detail

void Add(const Rule& rule) {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    registry.rules.push_back(rule);
    detail::watching.store(true, std::memory_order_relaxed);
}

std::optional<Rule> ParseRule(std::string_view text) {
    std::vector<std::string_view> fields = SplitFields(text);
    // The name is not looked up here; IsKnownName is a separate question.
    if (fields.size() > 3 || fields[0].empty()) {
        return std::nullopt;
    }
    Rule rule;
    rule.name = std::string(fields[0]);
    if (fields.size() > 1 && !ParseUnsigned(fields[1], &rule.nth)) {
        return std::nullopt;
    }
    if (fields.size() > 2 && !ParseResult(fields[2], &rule.result)) {
        return std::nullopt;
    }
    return rule;
}

bool AddFromText(std::string_view text) {
    std::optional<Rule> rule = ParseRule(text);
    if (rule) {
        Add(*rule);
    }
    return rule.has_value();
}

const std::vector<std::string_view>& KnownNames() {
    // Every name a platform call checks (tests/platform/kernel keeps this list whole).
    static const std::vector<std::string_view> names{
        "CoCreateInstance",
        "CoInitializeEx",
        "CreateMutexW",
        "CreateThread",
        "CreateWindowExW",
        "DeleteFileW",
        "DialogBoxIndirectParamW",
        "GSM_DeleteSMS",
        "GSM_InitConnection",
        "GSM_SendSMS",
        "GetFileAttributesW",
        "IFolder::get_Items",
        "IMAPIFolder::CreateMessage",
        "IMAPIFolder::GetContentsTable",
        "IMAPIFolder::GetProps",
        "IMAPIFolder::OpenEntry",
        "IMAPISession::GetMsgStoresTable",
        "IMAPISession::Logoff",
        "IMAPISession::OpenMsgStore",
        "IMAPITable::QueryRows",
        "IMAPITable::SetColumns",
        "IMAPITable::SortTable",
        "IMessage::GetProps",
        "IMessage::GetRecipientTable",
        "IMessage::ModifyRecipients",
        "IMessage::SetProps",
        "IMessage::SubmitMessage",
        "IMsgStore::GetProps",
        "IMsgStore::OpenEntry",
        "IPOutlookApp::GetDefaultFolder",
        "IPOutlookApp::Logon",
        "IPOutlookItemCollection::Item",
        "IPOutlookItemCollection::get_Count",
        "LocalAlloc",
        "MAPIAllocateBuffer",
        "MAPIAllocateMore",
        "MAPIInitialize",
        "MAPILogonEx",
        "MoveFileExW",
        "NetworkSend",
        "PhoneLine",
        "RegisterClassW",
        "SHCreateMenuBar",
        "SimDeinitialize",
        "SimGetPhonebookStatus",
        "SimInitialize",
        "SimReadPhonebookEntry",
        "SysAllocString",
        "_wfopen",
        "fgetws",
        "fputws",
    };
    return names;
}

bool IsKnownName(std::string_view name) {
    // Drops the qualifier: "LocalAlloc@64" is looked up as "LocalAlloc". A name without '@' gives
    // npos and is kept whole.
    const std::string_view call = name.substr(0, name.find('@'));
    const auto& names = KnownNames();
    return std::find(names.begin(), names.end(), call) != names.end();
}

// Counts go together with the rules, so the next counted call of a name is number 1 again.
void Clear() {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    registry.rules.clear();
    registry.counts.clear();
    detail::watching.store(true, std::memory_order_relaxed);
}

std::optional<int64_t> detail::CheckWatched(std::string_view name, std::string_view qualifier) {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    // Both counts rise before any rule is tried, so a call that is made to fail is counted too.
    // After LocalAlloc calls of 16, 64 and 64 bytes, "LocalAlloc" stands at 3 and "LocalAlloc@64"
    // at 2, so the rule "LocalAlloc@64:2" fires on the third call.
    unsigned plainCount = Bump(registry, name);
    std::string qualified;
    unsigned qualifiedCount = 0;
    if (!qualifier.empty()) {
        qualified.reserve(name.size() + 1 + qualifier.size());
        qualified.append(name).append("@").append(qualifier);
        qualifiedCount = Bump(registry, qualified);
    }
    for (const Rule& rule : registry.rules) {
        unsigned count = 0;
        if (rule.name == name) {
            count = plainCount;
        } else if (!qualified.empty() && rule.name == qualified) {
            count = qualifiedCount;
        } else {
            continue;
        }
        // An nth of 0 fits every call. Counts run from the last Clear, not from when the rule was
        // added, and the earliest added rule that fits wins.
        if (rule.nth == 0 || rule.nth == count) {
            return rule.result;
        }
    }
    return std::nullopt;
}

void KillPoint(std::string_view name, std::string_view qualifier) {
    if (Check(name, qualifier)) {
        raise(SIGKILL);
    }
}

unsigned CallCount(std::string_view nameWithQualifier) {
    Registry& registry = TheRegistry();
    std::lock_guard guard(registry.lock);
    auto it = registry.counts.find(nameWithQualifier);
    // Looks up without inserting, so asking about a name never counted gives 0 and leaves the map
    // as it was.
    return it == registry.counts.end() ? 0 : it->second;
}

} // namespace handset::faults

namespace handset::faults {

int32_t detail::WatchedHResult(std::string_view name, std::string_view qualifier,
                               int32_t fallback) {
    std::optional<int64_t> result = CheckWatched(name, qualifier);
    if (!result) {
        return 0;
    }
    // Keeps the low 32 bits: 0x80004005, held as the positive 2147500037, becomes a negative
    // HRESULT and is returned. A rule result of 0 or 5 is no failure code, so the fallback takes
    // its place; 0 from this function means no rule fired.
    auto hr = static_cast<int32_t>(static_cast<uint32_t>(*result));
    return hr < 0 ? hr : fallback;
}

} // namespace handset::faults
