#include "card_copy.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "handset/utf8.h"

namespace handset::sim {
namespace {

void CopyText(const std::string& utf8, WCHAR* out, size_t capacity) {
    // Numbers and most names are ASCII: widened in place, unit for byte.
    size_t ascii = 0;
    while (ascii < utf8.size() && ascii + 1 < capacity &&
           static_cast<unsigned char>(utf8[ascii]) < 0x80) {
        out[ascii] = static_cast<WCHAR>(utf8[ascii]);
        ++ascii;
    }
    if (ascii == utf8.size() || ascii + 1 == capacity) {
        out[ascii] = 0;
        return;
    }
    std::u16string text = utf8::Utf16FromUtf8(utf8);
    const size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), length * sizeof(WCHAR));
    out[length] = 0;
}

} // namespace

CardCopy::CardCopy(int64_t seq, int locations, std::vector<SimEntry> listed)
    : seq(seq), locations(static_cast<DWORD>(std::max(locations, 0))),
      used((this->locations + 63) / 64), before(used.size()), entries(std::move(listed)) {
    // An entry beyond the locations is never answered from the copy.
    std::erase_if(entries, [this](const SimEntry& entry) {
        return !OnCard(static_cast<DWORD>(entry.location));
    });
    for (const SimEntry& entry : entries) {
        const DWORD bit = static_cast<DWORD>(entry.location) - 1;
        used[bit / 64] |= uint64_t{1} << (bit % 64);
    }
    uint32_t count = 0;
    for (size_t word = 0; word < used.size(); ++word) {
        before[word] = count;
        count += static_cast<uint32_t>(std::popcount(used[word]));
    }
}

constinit CardPublisher publishedCard;

CardPublisher::~CardPublisher() {
    delete current_.load();
}

void CardPublisher::Publish(std::unique_ptr<const PublishedCard> next) {
    // Once the exchange is done no reader that comes later can see the old card; one that
    // came earlier is counted until it is through with it.
    if (const PublishedCard* old = current_.exchange(next.release())) {
        retired_.emplace_back(old);
    }
    FreeRetiredIfUnread();
}

void CardPublisher::FreeRetiredIfUnread() {
    if (!retired_.empty() && readers_.load() == 0) {
        retired_.clear();
    }
}

HRESULT AnswerEntry(const SimEntry& stored, SIMPHONEBOOKENTRY* entry) {
    entry->cbSize = sizeof(SIMPHONEBOOKENTRY);
    entry->dwParams = SIM_PARAM_PBE_ALL;
    CopyText(stored.number, entry->lpszAddress, MAX_LENGTH_ADDRESS);
    CopyText(stored.name, entry->lpszText, MAX_LENGTH_PHONEBOOKENTRYTEXT);
    return S_OK;
}

} // namespace handset::sim
