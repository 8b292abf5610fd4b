/*
 * Builds dialog templates as a flat run of 16-bit words, appended in the order a reader walks
 * them. Builder puts the low half of a 32-bit value first and ends each string with a zero word.
 */
#include "dialog_templates.h"

namespace vt_test {
namespace {

struct Builder {
    std::vector<uint16_t> words;
    void Dword(uint32_t v) {
        words.push_back(static_cast<uint16_t>(v & 0xFFFF));
        words.push_back(static_cast<uint16_t>(v >> 16));
    }
    void Text(const char16_t* s) {
        for (; *s; ++s) {
            words.push_back(*s);
        }
        words.push_back(0);
    }
};

} // namespace

std::vector<uint16_t> DialogTemplate(DWORD style, const char16_t* title, WORD items, short cx,
                                     short cy) {
    Builder b;
    b.Dword(style);
    b.Dword(0);
    b.words.push_back(items);
    for (short v : {short(0), short(0), cx, cy}) {
        b.words.push_back(static_cast<uint16_t>(v));
    }
    b.words.push_back(0);
    b.words.push_back(0);
    b.Text(title);
    // A reader looks for the font size and face only when the style has this bit, so the same bit
    // decides whether they are written.
    if (style & DS_SETFONT) {
        b.words.push_back(8);
        b.Text(u"System");
    }
    return b.words;
}

std::vector<uint16_t> ExtendedDialogTemplate(DWORD style, const char16_t* title) {
    Builder b;
    b.words.push_back(1);
    // This word after the 1 marks the extended layout; a plain template begins with its style
    // instead.
    b.words.push_back(0xFFFF);
    b.Dword(0); // help id
    b.Dword(0); // extended style
    b.Dword(style);
    b.words.push_back(0);
    for (short v : {0, 0, 112, 126}) {
        b.words.push_back(static_cast<uint16_t>(v));
    }
    b.words.push_back(0);
    b.words.push_back(0);
    b.Text(title);
    if (style & DS_SETFONT) {
        b.words.push_back(8);
        b.words.push_back(FW_NORMAL);
        b.words.push_back(0); // italic and charset bytes
        b.Text(u"System");
    }
    return b.words;
}

} // namespace vt_test
