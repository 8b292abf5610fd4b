// The texts of one list view row, the item text then the subitems, one after another in
// one buffer: a name and a short column or two fit in the row itself, so that filling a
// long list allocates nothing for each row.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace handset::controls {

class RowTexts {
  public:
    RowTexts() = default;
    explicit RowTexts(std::u16string_view first) { Set(0, first); }
    RowTexts(RowTexts&& other) noexcept { *this = std::move(other); }
    RowTexts& operator=(RowTexts&& other) noexcept;
    RowTexts(const RowTexts&) = delete;
    RowTexts& operator=(const RowTexts&) = delete;

    // How many texts were set: those before the last one set are there, empty if unset.
    int Count() const { return count_; }
    // The text at `index`, empty beyond Count().
    std::u16string_view Get(int index) const;
    void Set(int index, std::u16string_view text);
    // An empty text at `index`, moving that one and the later ones up; nothing when
    // there are no texts from `index` on.
    void InsertEmpty(int index);

  private:
    // Each text is its length in two units, low half first, then its units.
    static constexpr uint32_t kHeader = 2;
    static constexpr uint32_t kInline = 32;

    char16_t* Data() { return heap_ ? heap_.get() : inline_; }
    const char16_t* Data() const { return heap_ ? heap_.get() : inline_; }
    // Where the text at `index` (below count_) starts, at its length.
    uint32_t Offset(int index) const;
    uint32_t LengthAt(uint32_t offset) const;
    static void WriteText(char16_t* at, std::u16string_view text);
    // Puts `text` with its length in place of the `removed` units at `offset`, moving
    // what follows.
    void Replace(uint32_t offset, uint32_t removed, std::u16string_view text);

    char16_t inline_[kInline];
    std::unique_ptr<char16_t[]> heap_;
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
    int count_ = 0;
};

} // namespace handset::controls
