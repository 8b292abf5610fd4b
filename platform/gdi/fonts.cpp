// Logical fonts: the handset's face "Nina" is drawn with DejaVu Sans Condensed, narrowed
// further to the handset face's width, every other face with DejaVu Sans, in the bold
// file for weights of 600 and more; characters those lack come from the installed faces
// that have them.
#include <algorithm>

#include "font_face.h"
#include "font_files.h"
#include "gdi_state.h"
#include "glyph_source.h"

namespace handset::gdi {
namespace {

constexpr int kDefaultCellHeight = 17; // 13 points at 96 dots per inch
constexpr int kMaxCellHeight = 512;    // far beyond any screen; bounds glyph memory
// The handset's narrow face is narrower still than DejaVu Sans Condensed: at its own
// width a list item's date ("12/31", 36 pixels of the normal font, 36 and 37 of the
// bold one) overruns its 34-pixel box. At 85 % they take 32.
constexpr int kNarrowWidthPercent = 85;

// Face names are plain ASCII in practice; anything else is kept as '?'.
std::string FaceName(const LOGFONTW& lf) {
    std::string name;
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) {
        char16_t c = lf.lfFaceName[i];
        name += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return name;
}

} // namespace

std::shared_ptr<const Font> MakeFont(const LOGFONTW& logfont) {
    auto font = std::make_shared<Font>();
    font->logfont = logfont;
    font->face = FaceName(logfont);
    font->weight = logfont.lfWeight > 0 ? logfont.lfWeight : FW_NORMAL;

    long requested = logfont.lfHeight == 0 ? kDefaultCellHeight : logfont.lfHeight;
    if (requested < -kMaxCellHeight || requested > kMaxCellHeight)
        return font;
    const bool bold = font->weight >= FW_SEMIBOLD;
    const FontFile& file = FaceFile(font->face, bold);
    if (file.empty())
        return font;

    // As the handset's GDI maps heights, for every weight alike: a positive height is
    // the cell, and the em is the largest whose cell does not exceed it (the rest of
    // the cell lies below the baseline); a negative height is the em itself.
    int ppem = requested > 0 ? FontFace::PixelsPerEmForCell(file, static_cast<int>(requested))
                             : static_cast<int>(-requested);
    auto face =
        GlyphSource::Get(file, bold, ppem, IsNarrowFace(font->face) ? kNarrowWidthPercent : 100);
    if (!face)
        return font;
    FontFace& primary = face->Primary();
    font->ascent = primary.Ascent();
    font->height = requested > 0 ? std::max(static_cast<int>(requested), primary.CellHeight())
                                 : primary.CellHeight();
    font->glyphs = std::move(face);
    return font;
}

} // namespace handset::gdi

using namespace handset::gdi;

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
    if (!lplf)
        return nullptr;
    std::lock_guard lock(GdiMutex());
    auto font = MakeFont(*lplf);
    if (!font->glyphs)
        return nullptr;
    Object object;
    object.kind = ObjectKind::Font;
    object.font = std::move(font);
    return AddObject(std::move(object));
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW metrics) {
    if (!metrics)
        return FALSE;
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    if (!dc || !dc->font || !dc->font->glyphs)
        return FALSE;
    const Font& font = *dc->font;
    FontFace& face = font.glyphs->Primary();
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = font.height;
    metrics->tmAscent = font.ascent;
    metrics->tmDescent = font.height - font.ascent;
    metrics->tmInternalLeading = std::max(0, font.height - face.PixelsPerEm());
    metrics->tmExternalLeading = 0;
    metrics->tmAveCharWidth = font.glyphs->CodePointAdvance(U'x');
    metrics->tmMaxCharWidth = face.MaxLatinWidth();
    metrics->tmWeight = font.weight;
    metrics->tmDigitizedAspectX = 96;
    metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFFFC;
    metrics->tmDefaultChar = u'?';
    metrics->tmBreakChar = u' ';
    metrics->tmPitchAndFamily = TMPF_VECTOR | TMPF_TRUETYPE | FF_SWISS;
    metrics->tmCharSet = font.logfont.lfCharSet;
    return TRUE;
}

int WINAPI GetTextFaceW(HDC hdc, int count, LPWSTR face) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    if (!dc || !dc->font)
        return 0;
    const WCHAR* name = dc->font->logfont.lfFaceName;
    int length = 0;
    while (length < LF_FACESIZE && name[length])
        ++length;
    if (!face)
        return length + 1;
    if (count <= 0)
        return 0;
    int copied = std::min(length, count - 1);
    std::copy(name, name + copied, face);
    face[copied] = 0;
    return copied + 1;
}
