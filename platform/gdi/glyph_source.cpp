#include "glyph_source.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

namespace handset::gdi {
namespace {

// The row of 256 code points none measured yet, shared by every source and never
// written: a source makes a row of its own first.
int16_t* UnknownRow() {
    // One address for the whole run: LookUpAdvance compares row pointers with it to tell a row not
    // made yet.
    static int16_t* const row = [] {
        auto* unknown = new int16_t[256];
        std::fill(unknown, unknown + 256, int16_t{-1});
        return unknown;
    }();
    return row;
}

bool IsSurrogate(char32_t cp) {
    return cp >= 0xD800 && cp < 0xE000;
}

} // namespace

std::shared_ptr<GlyphSource> GlyphSource::Get(const FontFile& file, bool bold, int pixelsPerEm,
                                              int widthPercent) {
    // Never torn down, like the faces it draws with.
    static auto& cache =
        *new std::map<std::tuple<FontFile, bool, int, int>, std::shared_ptr<GlyphSource>>;
    auto key = std::make_tuple(file, bold, pixelsPerEm, widthPercent);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    auto primary = FontFace::Get(file, pixelsPerEm, widthPercent);
    // A failed load is not cached, so a later call with the same key tries the file again.
    if (!primary)
        return nullptr;
    std::shared_ptr<GlyphSource> source(new GlyphSource(std::move(primary), bold));
    cache.emplace(key, source);
    return source;
}

GlyphSource::GlyphSource(std::shared_ptr<FontFace> primary, bool bold) : bold_(bold) {
    rows_.assign(kCodePoints >> 8, UnknownRow());
    faces_.push_back(std::move(primary));
}

int GlyphSource::SlowUnitAdvance(const char16_t* text, int i, int count) {
    if (IsLowSurrogate(text[i]) && i > 0 && IsHighSurrogate(text[i - 1]))
        return 0;
    int units;
    return KnownOrLookUp(CodePointAt(text, i, count, &units));
}

bool GlyphSource::Advances(const char16_t* text, int count, std::vector<int>* advances,
                           std::vector<uint8_t>* starts) {
    const size_t n = static_cast<size_t>(std::max(count, 0));
    advances->resize(n);
    starts->resize(n);
    for (int i = 0; i < count; ++i) {
        const int advance = UnitAdvance(text, i, count);
        if (advance < 0) {
            const ShapedText& shaped = Shaped(std::u16string_view(text, n));
            *advances = shaped.advances;
            *starts = shaped.starts;
            return true;
        }
        (*advances)[static_cast<size_t>(i)] = advance;
        (*starts)[static_cast<size_t>(i)] =
            !(IsLowSurrogate(text[i]) && i > 0 && IsHighSurrogate(text[i - 1]));
    }
    return false;
}

const ShapedText& GlyphSource::Shaped(std::u16string_view text) {
    for (auto it = shaped_.begin(); it != shaped_.end(); ++it) {
        if (it->first == text) {
            if (it != shaped_.begin())
                shaped_.splice(shaped_.begin(), shaped_, it);
            return shaped_.front().second;
        }
    }
    // A screen draws a handful of texts at a time: the message and its header, the
    // lines of a field.
    constexpr size_t kKept = 16;
    if (shaped_.size() == kKept)
        shaped_.pop_back();
    ShapedText shaped = ShapeText(*this, text);
    shaped_.emplace_front(std::u16string(text), std::move(shaped));
    return shaped_.front().second;
}

int GlyphSource::ShapedCodePointWidth(char32_t cp) {
    char16_t units[2];
    int n = 1;
    if (cp >= 0x10000) {
        units[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        n = 2;
    } else {
        units[0] = static_cast<char16_t>(cp);
    }
    return static_cast<int>(Shaped(std::u16string_view(units, static_cast<size_t>(n))).width);
}

long GlyphSource::MeasurePrefix(const char16_t* text, int count) {
    if (count <= 0)
        return 0;
    const size_t n = static_cast<size_t>(count);
    size_t known = std::min(n, lastText_.size());
    if (known > 0 && std::memcmp(text, lastText_.data(), known * sizeof(char16_t)) != 0)
        known = 0;
    // A high surrogate measured last stood alone; followed by its low half it is a pair.
    if (known > 0 && IsHighSurrogate(text[known - 1]))
        --known;
    if (known == n)
        return lastWidths_[n];
    if (known < lastText_.size()) {
        lastText_.resize(known);
        lastWidths_.resize(known + 1);
    }
    if (lastWidths_.empty())
        lastWidths_.push_back(0);
    // Only the text before its first character that needs shaping is kept: from there
    // on every prefix is shaped whole.
    long width = lastWidths_[known];
    for (size_t i = known; i < n; ++i) {
        const int advance = UnitAdvance(text, static_cast<int>(i), count);
        if (advance < 0)
            return Measure(text, count);
        width += advance;
        lastText_.push_back(text[i]);
        lastWidths_.push_back(width);
    }
    return width;
}

int GlyphSource::LookUpAdvance(char32_t cp) {
    // No face draws a lone surrogate: they all take the missing glyph's room.
    if (IsSurrogate(cp)) {
        if (loneSurrogate_ < 0)
            loneSurrogate_ = std::clamp(FaceFor(cp).Advance(cp), 0, 0x7FFF);
        return loneSurrogate_;
    }
    const int advance =
        NeedsShaping(cp) ? kNeedsShaping : std::clamp(FaceFor(cp).Advance(cp), 0, 0x7FFF);
    if (cp < kCodePoints) {
        int16_t*& row = rows_[cp >> 8];
        if (row == UnknownRow()) {
            auto own = std::make_unique<Row>();
            own->fill(-1);
            row = own->data();
            ownRows_.push_back(std::move(own));
        }
        row[cp & 0xFF] = static_cast<int16_t>(advance);
    }
    return advance;
}

int GlyphSource::FaceIndex(char32_t cp, bool emoji) {
    auto& faceOf = faceOf_[emoji];
    auto it = faceOf.find(cp);
    if (it != faceOf.end())
        return it->second;
    int index = 0;
    // An emoji is drawn in colour even where the text face has a plain glyph of it.
    const bool own = !emoji && faces_[0]->HasGlyph(cp);
    // No face holds a lone surrogate: it is the text face's missing glyph, without a search.
    if (!IsControl(cp) && !IsSurrogate(cp) && !own && faces_.size() < 0xFF) {
        FontFile file = FallbackFile(cp, bold_, emoji);
        if (file.empty() && faces_[0]->HasGlyph(cp))
            file = faces_[0]->File();
        if (!file.empty()) {
            auto known = std::find_if(faces_.begin(), faces_.end(),
                                      [&](const auto& face) { return face->File() == file; });
            if (known != faces_.end()) {
                index = static_cast<int>(known - faces_.begin());
            } else if (auto face = FontFace::Get(file, faces_[0]->PixelsPerEm())) {
                faces_.push_back(std::move(face));
                index = static_cast<int>(faces_.size()) - 1;
            }
        }
    }
    faceOf.emplace(cp, static_cast<uint8_t>(index));
    return index;
}

} // namespace handset::gdi
