#include "drawn_texts.h"

#include <algorithm>
#include <map>

#include "gdi_state.h"

namespace handset::gdi {
namespace {

std::map<HWND, std::vector<DrawnText>>& Records() {
    static auto& records = *new std::map<HWND, std::vector<DrawnText>>;
    return records;
}

bool Covers(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

} // namespace

void RecordDrawnText(HWND owner, DrawnText record) {
    if (owner)
        Records()[owner].push_back(std::move(record));
}

void ForgetCoveredTexts(HWND owner, const RECT& box) {
    auto it = Records().find(owner);
    if (it == Records().end())
        return;
    std::erase_if(it->second, [&](const DrawnText& text) { return Covers(box, text.rect); });
}

void ClearDrawnTexts(HWND owner) {
    std::lock_guard lock(GdiMutex());
    Records().erase(owner);
}

std::vector<DrawnText> DrawnTexts(HWND owner) {
    std::lock_guard lock(GdiMutex());
    auto it = Records().find(owner);
    return it == Records().end() ? std::vector<DrawnText>{} : it->second;
}

void ForgetWindow(HWND owner) {
    ClearDrawnTexts(owner);
}

} // namespace handset::gdi
