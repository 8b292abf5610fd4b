#include "row_texts.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace handset::controls {

void RowTexts::WriteText(char16_t* at, std::u16string_view text) {
    at[0] = static_cast<char16_t>(text.size() & 0xFFFF);
    at[1] = static_cast<char16_t>(text.size() >> 16);
    std::copy(text.begin(), text.end(), at + kHeader);
}

RowTexts& RowTexts::operator=(RowTexts&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    heap_ = std::move(other.heap_);
    size_ = other.size_;
    capacity_ = other.capacity_;
    count_ = other.count_;
    if (!heap_) {
        std::copy_n(other.inline_, size_, inline_);
    }
    other.size_ = 0;
    other.capacity_ = kInline;
    other.count_ = 0;
    return *this;
}

uint32_t RowTexts::LengthAt(uint32_t offset) const {
    const char16_t* data = Data();
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 16;
}

uint32_t RowTexts::Offset(int index) const {
    uint32_t offset = 0;
    for (int i = 0; i < index; ++i) {
        offset += kHeader + LengthAt(offset);
    }
    return offset;
}

std::u16string_view RowTexts::Get(int index) const {
    if (index < 0 || index >= count_) {
        return {};
    }
    const uint32_t offset = Offset(index);
    return {Data() + offset + kHeader, LengthAt(offset)};
}

void RowTexts::Replace(uint32_t offset, uint32_t removed, std::u16string_view text) {
    const auto added = static_cast<uint32_t>(kHeader + text.size());
    const uint32_t size = size_ - removed + added;
    const uint32_t tail = size_ - offset - removed;
    char16_t* data = Data();
    // A text from this very buffer is copied into a new one, which it cannot overlap.
    const bool inside = !text.empty() && !std::less<>()(text.data(), data) &&
                        std::less<>()(text.data(), data + size_);
    if (size > capacity_ || inside) {
        const uint32_t capacity = std::max(size, capacity_ * 2);
        std::unique_ptr<char16_t[]> grown(new char16_t[capacity]);
        std::copy_n(data, offset, grown.get());
        std::copy_n(data + offset + removed, tail, grown.get() + offset + added);
        WriteText(grown.get() + offset, text);
        heap_ = std::move(grown);
        capacity_ = capacity;
    } else {
        if (tail > 0) {
            std::memmove(data + offset + added, data + offset + removed, tail * sizeof(char16_t));
        }
        WriteText(data + offset, text);
    }
    size_ = size;
}

void RowTexts::Set(int index, std::u16string_view text) {
    if (index < 0) {
        return;
    }
    while (count_ < index) {
        Replace(size_, 0, {});
        ++count_;
    }
    if (index == count_) {
        Replace(size_, 0, text);
        ++count_;
        return;
    }
    const uint32_t offset = Offset(index);
    Replace(offset, kHeader + LengthAt(offset), text);
}

void RowTexts::InsertEmpty(int index) {
    if (index < 0 || index >= count_) {
        return;
    }
    Replace(Offset(index), 0, {});
    ++count_;
}

} // namespace handset::controls
