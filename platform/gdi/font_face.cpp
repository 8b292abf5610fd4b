#include "font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "shaping_library.h"

namespace handset::gdi {
namespace {

// Initialised on first use and kept for the life of the process. Null when FreeType cannot start;
// that result is kept too, so callers test for it.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
        return lib;
    }();
    return library;
}

// The design metrics of a file, read once from a face opened without a size. The
// cell is the one the handset's GDI measures heights against: the OS/2 table's
// Windows ascent and descent when the file has them.
struct DesignMetrics {
    bool ok = false;
    long unitsPerEm = 0;
    long ascender = 0;  // above the baseline, design units
    long descender = 0; // below the baseline, positive
    // The face they were read from, still without a size, until the first face of the
    // file takes it: opening a file parses its tables, which costs a start more than
    // the metrics themselves.
    FT_Face unsized = nullptr;
};

DesignMetrics& MetricsOf(const FontFile& file) {
    static auto& cache = *new std::map<FontFile, DesignMetrics>;
    auto it = cache.find(file);
    if (it != cache.end())
        return it->second;
    DesignMetrics m;
    FT_Face face = nullptr;
    if (Library() && FT_New_Face(Library(), file.path.c_str(), file.index, &face) == 0) {
        if (FT_IS_SCALABLE(face) && face->units_per_EM > 0) {
            m.unitsPerEm = face->units_per_EM;
            const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            if (os2 && os2->usWinAscent > 0) {
                m.ascender = os2->usWinAscent;
                m.descender = os2->usWinDescent;
            } else {
                m.ascender = face->ascender;
                m.descender = std::max<long>(0, -face->descender);
            }
            m.ok = m.ascender > 0;
        }
        m.unsized = face;
    }
    return cache.emplace(file, m).first->second;
}

// A face of `file` without a size: the one its metrics were read from if no face took
// it yet, else opened anew; null when the file cannot be loaded.
FT_Face OpenFace(DesignMetrics& m, const FontFile& file) {
    FT_Face face = std::exchange(m.unsized, nullptr);
    if (!face && (!Library() || FT_New_Face(Library(), file.path.c_str(), file.index, &face) != 0))
        return nullptr;
    return face;
}

// Rounds up for a non-negative a and a positive b: CeilDiv(40800, 2048) is 20, where plain
// division gives 19.
long CeilDiv(long a, long b) {
    return (a + b - 1) / b;
}

} // namespace

// Needs i < count. The caller advances by *units, which is 1 or 2, so a scan always moves on.
char32_t CodePointAt(const char16_t* text, int i, int count, int* units) {
    char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < count && IsLowSurrogate(text[i + 1])) {
        *units = 2;
        // Each surrogate carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200
        // = 0x1F600.
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    *units = 1;
    return c;
}

struct FontFace::Impl {
    FT_Face face = nullptr;
    // Closes the face on the early returns too, since the Impl owns it from the moment it is
    // opened.
    ~Impl() {
        if (face)
            FT_Done_Face(face);
    }
};

std::shared_ptr<FontFace> FontFace::Get(const FontFile& file, int pixelsPerEm, int widthPercent) {
    // Never torn down: another thread may still draw while the process exits.
    static auto& cache = *new std::map<std::tuple<FontFile, int, int>, std::shared_ptr<FontFace>>;
    auto key = std::make_tuple(file, pixelsPerEm, widthPercent);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;

    if (pixelsPerEm <= 0)
        return nullptr;
    DesignMetrics& m = MetricsOf(file);
    if (!m.ok) {
        auto strike = GetStrike(file, pixelsPerEm);
        if (strike)
            cache.emplace(key, strike);
        return strike;
    }
    auto impl = std::make_unique<Impl>();
    impl->face = OpenFace(m, file);
    if (!impl->face)
        return nullptr;
    // In 26.6 pixels (at 72 dots per inch a point is a pixel).
    const FT_F26Dot6 height = static_cast<FT_F26Dot6>(pixelsPerEm) * 64;
    if (widthPercent <= 0 ||
        FT_Set_Char_Size(impl->face, height * widthPercent / 100, height, 72, 72) != 0)
        return nullptr;

    std::shared_ptr<FontFace> face(new FontFace(std::move(impl), file, pixelsPerEm));
    face->ascent_ = static_cast<int>((m.ascender * pixelsPerEm + m.unitsPerEm / 2) / m.unitsPerEm);
    face->cellHeight_ =
        static_cast<int>(CeilDiv((m.ascender + m.descender) * pixelsPerEm, m.unitsPerEm));
    cache.emplace(key, face);
    return face;
}

std::shared_ptr<FontFace> FontFace::GetStrike(const FontFile& file, int pixelsPerEm) {
    auto impl = std::make_unique<Impl>();
    impl->face = OpenFace(MetricsOf(file), file);
    if (!impl->face)
        return nullptr;
    FT_Face ft = impl->face;
    if (!FT_HAS_COLOR(ft) || ft->num_fixed_sizes <= 0)
        return nullptr;
    int largest = 0;
    for (int i = 1; i < ft->num_fixed_sizes; ++i) {
        if (ft->available_sizes[i].height > ft->available_sizes[largest].height)
            largest = i;
    }
    const int lineHeight = ft->available_sizes[largest].height;
    if (lineHeight <= 0 || FT_Select_Size(ft, largest) != 0)
        return nullptr;
    std::shared_ptr<FontFace> face(new FontFace(std::move(impl), file, pixelsPerEm));
    face->strikeScale_ = static_cast<double>(pixelsPerEm) / lineHeight;
    const double ascender = static_cast<double>(ft->size->metrics.ascender) / 64;
    face->ascent_ = static_cast<int>(ascender * face->strikeScale_ + 0.5);
    face->cellHeight_ = pixelsPerEm;
    return face;
}

// Inverse of the cell height computed in Get. Gives 0 for a file without outline metrics, colour
// strikes included, and Get refuses that size.
int FontFace::PixelsPerEmForCell(const FontFile& file, int cellHeight) {
    const DesignMetrics& m = MetricsOf(file);
    if (!m.ok)
        return 0;
    // In design units, not per rounded part: rounding the ascent and the descent up
    // each on its own would lose a size for some heights and not for others.
    const long designCell = m.ascender + m.descender;
    // Rounds down so the cell still fits: for a cell of 20 with 2048 units and a design cell of
    // 2400, 40960 / 2400 gives 17. Size 18 would need 22 pixels.
    return std::max(1, static_cast<int>(static_cast<long>(cellHeight) * m.unitsPerEm / designCell));
}

FontFace::FontFace(std::unique_ptr<Impl> impl, FontFile file, int pixelsPerEm)
    : impl_(std::move(impl)), file_(std::move(file)), pixelsPerEm_(pixelsPerEm) {}

FontFace::~FontFace() {
    if (shapingFont_)
        Shaping().hb_font_destroy(shapingFont_);
    if (fileFont_)
        Shaping().hb_font_destroy(fileFont_);
}

bool FontFace::HasGlyph(char32_t cp) {
    return GlyphIndex(cp) != 0;
}

unsigned FontFace::GlyphIndex(char32_t cp) {
    return FT_Get_Char_Index(impl_->face, cp);
}

bool FontFace::Load(unsigned index, bool render) {
    FT_Face face = impl_->face;
    if (FT_Load_Glyph(face, index, strikeScale_ > 0 ? FT_LOAD_COLOR : FT_LOAD_DEFAULT) != 0)
        return false;
    if (render && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    return true;
}

int FontFace::Advance(char32_t cp) {
    if (IsControl(cp))
        return 0;
    const unsigned index = FT_Get_Char_Index(impl_->face, cp);
    if (!Load(index, false))
        return 0;
    const long advance = impl_->face->glyph->advance.x;
    if (strikeScale_ > 0)
        return static_cast<int>(static_cast<double>(advance) / 64 * strikeScale_ + 0.5);
    // A character measured is nearly always drawn next: its outline, hinted now, is
    // rendered at once rather than loaded and hinted again for the drawing. Not the
    // missing glyph, measured for every lone surrogate where a prefix cuts a pair.
    if (index != 0 && !glyphs_.contains(index) &&
        FT_Render_Glyph(impl_->face->glyph, FT_RENDER_MODE_NORMAL) == 0)
        glyphs_.emplace(index, RenderedGlyph());
    return static_cast<int>((advance + 32) >> 6);
}

// Computed on the first call and then kept; -1 marks it as not yet computed. Characters 0x20 to
// 0xFF are covered, control characters left out.
int FontFace::MaxLatinWidth() {
    if (maxLatin_ < 0) {
        // From the font's table of advances, without loading the glyphs: each linear
        // advance rounded up, which the hinted advance that text measures never exceeds.
        maxLatin_ = 0;
        FT_Face face = impl_->face;
        for (char32_t c = 0x20; c < 256; ++c) {
            if (IsControl(c))
                continue;
            FT_Fixed advance = 0;
            int width;
            // The advance is in 16.16 pixels, rounded up: 6.25 is 409600, and adding 0xFFFF before
            // the shift gives 7. Strikes, and fonts whose driver has no fast way to the advance,
            // go through Advance, which loads the glyph.
            if (strikeScale_ == 0 &&
                FT_Get_Advance(face, FT_Get_Char_Index(face, c),
                               FT_LOAD_NO_HINTING | FT_ADVANCE_FLAG_FAST_ONLY, &advance) == 0)
                width = static_cast<int>((advance + 0xFFFF) >> 16);
            else
                width = Advance(c);
            maxLatin_ = std::max(maxLatin_, width);
        }
    }
    return maxLatin_;
}

const Glyph& FontFace::GlyphOf(char32_t cp) {
    static const Glyph none;
    if (IsControl(cp))
        return none;
    // Text without shaping looks its glyphs up by character, many times a paint.
    auto it = byCodePoint_.find(cp);
    if (it != byCodePoint_.end())
        return *it->second;
    const Glyph& glyph = GlyphAt(FT_Get_Char_Index(impl_->face, cp));
    byCodePoint_.emplace(cp, &glyph);
    return glyph;
}

namespace {

// Shaping asks for the advance of each glyph of every text; loading a hinted glyph for
// it each time would cost more than the shaping itself, so each face keeps them.
hb_position_t KeptAdvance(hb_font_t*, void* face, hb_codepoint_t glyph, void*) {
    return static_cast<FontFace*>(face)->ShapingAdvance(glyph);
}

hb_font_funcs_t* KeptAdvanceFuncs() {
    static hb_font_funcs_t* const funcs = [] {
        hb_font_funcs_t* f = Shaping().hb_font_funcs_create();
        Shaping().hb_font_funcs_set_glyph_h_advance_func(f, KeptAdvance, nullptr, nullptr);
        Shaping().hb_font_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

} // namespace

hb_font_t* FontFace::ShapingFont() {
    if (!shapingFont_) {
        // Advances as the face loads its glyphs: hinted, whole pixels, as text without
        // shaping measures them. Everything but the advances comes from the file's own.
        fileFont_ = Shaping().hb_ft_font_create_referenced(impl_->face);
        Shaping().hb_ft_font_set_load_flags(fileFont_, IsColor() ? FT_LOAD_COLOR : FT_LOAD_DEFAULT);
        shapingFont_ = Shaping().hb_font_create_sub_font(fileFont_);
        Shaping().hb_font_set_funcs(shapingFont_, KeptAdvanceFuncs(), this, nullptr);
    }
    return shapingFont_;
}

int FontFace::ShapingAdvance(unsigned glyph) {
    auto it = shapingAdvances_.find(glyph);
    if (it != shapingAdvances_.end())
        return it->second;
    const int advance = Shaping().hb_font_get_glyph_h_advance(fileFont_, glyph);
    shapingAdvances_.emplace(glyph, advance);
    return advance;
}

const Glyph& FontFace::GlyphAt(unsigned index) {
    auto it = glyphs_.find(index);
    if (it != glyphs_.end())
        return it->second;
    return glyphs_.emplace(index, Load(index, true) ? RenderedGlyph() : Glyph{}).first->second;
}

Glyph FontFace::RenderedGlyph() const {
    Glyph glyph;
    const FT_GlyphSlot slot = impl_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA && strikeScale_ > 0) {
        glyph = ScaledColorGlyph();
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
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
    return glyph;
}

// The loaded colour bitmap scaled down to the size, each pixel the average of the
// strike's pixels it covers (they are premultiplied, so averaging keeps edges clean).
Glyph FontFace::ScaledColorGlyph() const {
    // Relies on GlyphOf having just loaded the glyph, and reads four bytes per pixel, so the
    // bitmap must be BGRA.
    const FT_GlyphSlot slot = impl_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const double scale = strikeScale_;
    const int sourceWidth = static_cast<int>(bitmap.width);
    const int sourceRows = static_cast<int>(bitmap.rows);
    Glyph glyph;
    glyph.left = static_cast<int>(slot->bitmap_left * scale + 0.5);
    glyph.top = static_cast<int>(slot->bitmap_top * scale + 0.5);
    glyph.width = std::max(1, static_cast<int>(sourceWidth * scale + 0.5));
    glyph.rows = std::max(1, static_cast<int>(sourceRows * scale + 0.5));
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
    glyph.colors.resize(glyph.coverage.size());
    for (int y = 0; y < glyph.rows; ++y) {
        // Splits the source rows evenly: with 128 rows scaled to 16, output row 1 averages source
        // rows 8 to 15.
        const int y0 = y * sourceRows / glyph.rows;
        // At least one source row is taken, even when the strike is smaller than the size: 10 rows
        // to 16 would give row 0 the empty range 0..0. This also keeps the divisor n from being 0.
        const int y1 = std::max(y0 + 1, (y + 1) * sourceRows / glyph.rows);
        for (int x = 0; x < glyph.width; ++x) {
            const int x0 = x * sourceWidth / glyph.width;
            const int x1 = std::max(x0 + 1, (x + 1) * sourceWidth / glyph.width);
            unsigned long sum[4] = {0, 0, 0, 0}; // blue, green, red, alpha
            for (int sy = y0; sy < y1; ++sy) {
                const unsigned char* row =
                    bitmap.buffer + static_cast<ptrdiff_t>(sy) * bitmap.pitch;
                for (int sx = x0; sx < x1; ++sx) {
                    for (int k = 0; k < 4; ++k)
                        sum[k] += row[sx * 4 + k];
                }
            }
            // Adding n / 2 before each division below rounds the average to nearest.
            const unsigned long n = static_cast<unsigned long>(y1 - y0) * (x1 - x0);
            const size_t at = static_cast<size_t>(y) * glyph.width + x;
            glyph.coverage[at] = static_cast<uint8_t>((sum[3] + n / 2) / n);
            // Reorders blue, green, red into 0x00RRGGBB; the averaged alpha went into coverage.
            glyph.colors[at] =
                static_cast<uint32_t>(((sum[2] + n / 2) / n) << 16 | ((sum[1] + n / 2) / n) << 8 |
                                      ((sum[0] + n / 2) / n));
        }
    }
    return glyph;
}

} // namespace handset::gdi
