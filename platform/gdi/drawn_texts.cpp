/*
 * Keeps, for each window, the texts drawn on it and still visible, and lists them on request.
 * Drawing adds a record; a fill over a text's whole box, or an area the window forgets, takes
 * records out again. The font file names are worked out only when the list is read, from the glyph
 * source each record holds on to. The two functions that take a DC rely on their caller's lock,
 * while those that take a window lock GdiMutex themselves.
 */
#include "drawn_texts.h"

#include <algorithm>
#include <map>

#include "gdi_state.h"
#include "glyph_source.h"

namespace handset::gdi {
namespace {

struct Record {
    DrawnText text;
    std::shared_ptr<GlyphSource> source;
};

// Never destroyed, so a thread that still draws while the process exits finds the map intact.
std::map<HWND, std::vector<Record>>& Records() {
    static auto& records = *new std::map<HWND, std::vector<Record>>;
    return records;
}

// The names of the files that draw the characters of `text`, in order of first use.
std::vector<std::string> FilesOf(GlyphSource& source, const std::u16string& text) {
    std::vector<std::string> files;
    auto add = [&](const FontFace& face) {
        const std::string& path = face.File().path;
        // Without a slash the search gives npos, and npos + 1 is 0, so the whole path is the name.
        std::string name = path.substr(path.find_last_of('/') + 1);
        if (std::find(files.begin(), files.end(), name) == files.end())
            files.push_back(std::move(name));
    };
    const int n = static_cast<int>(text.size());
    bool shaped = false;
    // Called only for its answer in `shaped`; the measured size is not used.
    source.Measure(text.data(), n, &shaped);
    if (shaped) {
        for (const FontFace* face : source.Shaped(text).faces)
            add(*face);
        return files;
    }
    for (int i = 0; i < n;) {
        int units;
        char32_t cp = CodePointAt(text.data(), i, n, &units);
        i += units;
        if (!IsControl(cp))
            add(source.FaceFor(cp));
    }
    return files;
}

bool Covers(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Whether a text's box lies at least partly inside `area`; an empty box (an empty text)
// by its corner.
bool Reaches(const RECT& box, const RECT& area) {
    if (box.right <= box.left || box.bottom <= box.top) {
        return box.left >= area.left && box.left < area.right && box.top >= area.top &&
               box.top < area.bottom;
    }
    // Right and bottom edges are exclusive, so boxes that only share an edge do not meet: one
    // ending at 10 misses an area starting at 10.
    return box.left < area.right && area.left < box.right && box.top < area.bottom &&
           area.top < box.bottom;
}

// The DC's clip in its logical (the window's client) coordinates.
RECT ClientClip(const DeviceContext& dc) {
    return RECT{dc.clip.left - dc.origin.x, dc.clip.top - dc.origin.y, dc.clip.right - dc.origin.x,
                dc.clip.bottom - dc.origin.y};
}

} // namespace

void RecordDrawnText(const DeviceContext& dc, DrawnText record,
                     std::shared_ptr<GlyphSource> source) {
    if (dc.owner && Reaches(record.rect, ClientClip(dc)))
        Records()[dc.owner].push_back(Record{std::move(record), std::move(source)});
}

void ForgetCoveredTexts(const DeviceContext& dc, const RECT& box) {
    auto it = Records().find(dc.owner);
    if (it == Records().end())
        return;
    const RECT clip = ClientClip(dc);
    // When the fill misses the clip this comes out inverted, left beyond right, and then covers no
    // well-formed box.
    const RECT painted{std::max(box.left, clip.left), std::max(box.top, clip.top),
                       std::min(box.right, clip.right), std::min(box.bottom, clip.bottom)};
    std::erase_if(it->second,
                  [&](const Record& record) { return Covers(painted, record.text.rect); });
}

void ForgetDrawnTexts(HWND owner, const RECT& area) {
    std::lock_guard lock(GdiMutex());
    auto it = Records().find(owner);
    if (it == Records().end())
        return;
    std::erase_if(it->second,
                  [&](const Record& record) { return Reaches(record.text.rect, area); });
}

void ClearDrawnTexts(HWND owner) {
    std::lock_guard lock(GdiMutex());
    Records().erase(owner);
}

std::vector<DrawnText> DrawnTexts(HWND owner) {
    std::lock_guard lock(GdiMutex());
    std::vector<DrawnText> texts;
    auto it = Records().find(owner);
    if (it == Records().end())
        return texts;
    for (const Record& record : it->second) {
        texts.push_back(record.text);
        // Filled in on the copy; the record itself stays without names, so each call works them
        // out again.
        texts.back().files = FilesOf(*record.source, record.text.text);
    }
    return texts;
}

void ForgetWindow(HWND owner) {
    ClearDrawnTexts(owner);
}

} // namespace handset::gdi
