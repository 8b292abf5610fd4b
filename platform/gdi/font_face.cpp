#include "font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <utility>

namespace handset::gdi {
namespace {

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
        return lib;
    }();
    return library;
}

// The design metrics of a file, read once from a face opened without a size.
struct DesignMetrics {
    bool ok = false;
    long unitsPerEm = 0;
    long ascender = 0;  // above the baseline, design units
    long descender = 0; // below the baseline, positive
};

long CeilDiv(long a, long b) {
    return (a + b - 1) / b;
}

int AscentAt(const DesignMetrics& m, int ppem) {
    return CeilDiv(m.ascender * ppem, m.unitsPerEm);
}
int DescentAt(const DesignMetrics& m, int ppem) {
    return CeilDiv(m.descender * ppem, m.unitsPerEm);
}

const DesignMetrics& MetricsOf(const std::string& file) {
    static auto& cache = *new std::map<std::string, DesignMetrics>;
    auto it = cache.find(file);
    if (it != cache.end())
        return it->second;
    DesignMetrics m;
    FT_Face face = nullptr;
    if (Library() && FT_New_Face(Library(), file.c_str(), 0, &face) == 0) {
        if (FT_IS_SCALABLE(face) && face->units_per_EM > 0 && face->ascender > 0) {
            m.ok = true;
            m.unitsPerEm = face->units_per_EM;
            m.ascender = face->ascender;
            m.descender = std::max<long>(0, -face->descender);
        }
        FT_Done_Face(face);
    }
    return cache.emplace(file, m).first->second;
}

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}
bool IsControl(char32_t cp) {
    return cp < 0x20 || cp == 0x7F;
}

} // namespace

struct FontFace::Impl {
    FT_Face face = nullptr;
    ~Impl() {
        if (face)
            FT_Done_Face(face);
    }
};

std::shared_ptr<FontFace> FontFace::Get(const std::string& file, int pixelsPerEm) {
    // Never torn down: another thread may still draw while the process exits.
    static auto& cache = *new std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>>;
    auto key = std::make_pair(file, pixelsPerEm);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;

    const DesignMetrics& m = MetricsOf(file);
    if (!m.ok || pixelsPerEm <= 0)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    if (FT_New_Face(Library(), file.c_str(), 0, &impl->face) != 0) {
        impl->face = nullptr;
        return nullptr;
    }
    if (FT_Set_Pixel_Sizes(impl->face, 0, pixelsPerEm) != 0)
        return nullptr;

    std::shared_ptr<FontFace> face(new FontFace(std::move(impl), pixelsPerEm));
    face->ascent_ = AscentAt(m, pixelsPerEm);
    face->descent_ = DescentAt(m, pixelsPerEm);
    for (char32_t c = 0; c < 256; ++c) {
        face->latin_[c] = face->CodePointAdvance(c);
        face->maxLatin_ = std::max(face->maxLatin_, face->latin_[c]);
    }
    cache.emplace(key, face);
    return face;
}

int FontFace::PixelsPerEmForCell(const std::string& file, int cellHeight) {
    const DesignMetrics& m = MetricsOf(file);
    if (!m.ok)
        return 0;
    int ppem = 1;
    while (AscentAt(m, ppem + 1) + DescentAt(m, ppem + 1) <= cellHeight)
        ++ppem;
    return ppem;
}

FontFace::FontFace(std::unique_ptr<Impl> impl, int pixelsPerEm)
    : impl_(std::move(impl)), pixelsPerEm_(pixelsPerEm) {}

FontFace::~FontFace() = default;

char32_t FontFace::CodePointAt(const char16_t* text, int i, int count, int* units) {
    char16_t c = text[i];
    if (IsHigh(c) && i + 1 < count && IsLow(text[i + 1])) {
        *units = 2;
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    *units = 1;
    return c;
}

int FontFace::OtherAdvance(const char16_t* text, int i, int count) {
    if (IsLow(text[i]) && i > 0 && IsHigh(text[i - 1]))
        return 0;
    int units;
    return CodePointAdvance(CodePointAt(text, i, count, &units));
}

bool FontFace::Load(char32_t cp, bool render) {
    FT_Face face = impl_->face;
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
        return false;
    if (render && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    return true;
}

int FontFace::CodePointAdvance(char32_t cp) {
    if (IsControl(cp))
        return 0;
    auto it = advances_.find(cp);
    if (it != advances_.end())
        return it->second;
    int advance = Load(cp, false) ? static_cast<int>((impl_->face->glyph->advance.x + 32) >> 6) : 0;
    advances_.emplace(cp, advance);
    return advance;
}

const Glyph& FontFace::GlyphOf(char32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end())
        return it->second;
    Glyph glyph;
    if (!IsControl(cp) && Load(cp, true)) {
        FT_GlyphSlot slot = impl_->face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            glyph.width = static_cast<int>(bitmap.width);
            glyph.rows = static_cast<int>(bitmap.rows);
            glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
            for (int y = 0; y < glyph.rows; ++y) {
                const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
                std::copy(row, row + glyph.width,
                          glyph.coverage.begin() + static_cast<ptrdiff_t>(y) * glyph.width);
            }
        }
    }
    return glyphs_.emplace(cp, std::move(glyph)).first->second;
}

} // namespace handset::gdi
