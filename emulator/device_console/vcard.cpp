// vCard files as phones and address books write them. Only the lines that carry a
// name or a number are decoded; every other line must still be a well-formed property.
//
// A logical line is one physical line and the lines folded into it (those that start
// with a space or a tab). Version 2.1 keeps that white space, later versions drop one
// character of it. A quoted-printable value ending in '=' also continues on the next
// line (a soft line break), folded or not.
#include "vcard.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "handset/network.h"
#include "handset/utf8.h"

namespace {

// ReadLine stores it from the VERSION line. Unfolding tells V21 from the rest and treats V30 and
// V40 alike.
enum class Version { V21, V30, V40 };

struct Parameter {
    std::string name; // upper case; empty for a bare 2.1 value ("TEL;CELL:")
    std::string value;
};

struct Property {
    std::string name; // upper case, without its group
    std::vector<Parameter> parameters;
    std::string value; // raw, as written after the colon
};

// Changes ASCII letters and nothing else, whatever the locale. The bytes of a multi-byte UTF-8
// character pass through untouched.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ToUpper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Upper);
    return out;
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ToUpper(a) == ToUpper(b);
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// An empty line is no fold, so a blank line ends the logical line before it.
bool IsFold(std::string_view line) {
    return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// The physical lines, split at CRLF, LF or CR.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // The views point into `text`, which must outlive them.
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            // CRLF counts as one line end. Taken as two, it would add an empty line after each
            // real one and throw off the line numbers in the errors.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    // Text that ends with a line end gets no empty line after it: "a\nb\n" gives two lines, and so
    // does "a\nb".
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// The part of a line before its first colon outside double quotes, upper case.
std::string HeadOf(std::string_view line) {
    // Uses the same colon rule as ParseProperty, so a word in the value is never taken for a
    // parameter: "NOTE:QUOTED-PRINTABLE" gives "NOTE". Without a colon the whole line is the head,
    // as when a line is folded before its colon.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && line[i] == ':') {
            return ToUpper(line.substr(0, i));
        }
    }
    return ToUpper(line);
}

// "[group.]NAME *(;PARAM) : value"; a colon or semicolon inside double quotes belongs
// to a parameter value.
bool ParseProperty(const std::string& line, Property* property, std::string* why) {
    size_t colon = std::string::npos;
    bool quoted = false;
    std::vector<size_t> semicolons;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && line[i] == ';') {
            semicolons.push_back(i);
        } else if (!quoted && line[i] == ':') {
            colon = i;
            break;
        }
    }
    if (colon == std::string::npos) {
        *why = "not a property (no ':')";
        return false;
    }
    // The colon closes the list, so semicolons[0] is the end of the name with or without
    // parameters, and each parameter lies between two neighbouring entries.
    semicolons.push_back(colon);
    std::string_view head(line.data(), semicolons[0]);
    if (size_t dot = head.rfind('.'); dot != std::string_view::npos) {
        head.remove_prefix(dot + 1); // an Apple-style "item1." group
    }
    if (head.empty() || !std::all_of(head.begin(), head.end(), IsNameChar)) {
        *why = "not a property name: \"" +
               handset::utf8::Excerpt(std::string_view(line).substr(0, semicolons[0])) + "\"";
        return false;
    }
    property->name = ToUpper(head);
    property->parameters.clear();
    // For "TEL;CELL:5" the list is {3, 8}: the one pass takes 8 - 3 - 1 = 4 characters from index
    // 4, "CELL". Without parameters the list holds the colon alone and the loop does not run.
    for (size_t k = 0; k + 1 < semicolons.size(); ++k) {
        std::string_view text(line.data() + semicolons[k] + 1,
                              semicolons[k + 1] - semicolons[k] - 1);
        Parameter parameter;
        if (size_t equals = text.find('='); equals != std::string_view::npos) {
            parameter.name = ToUpper(Trim(text.substr(0, equals)));
            parameter.value = std::string(Trim(text.substr(equals + 1)));
        } else {
            parameter.value = std::string(Trim(text));
        }
        // The quotes have done their work once the line is cut. TYPE="work,voice" becomes
        // work,voice, which ValuesOf then splits at the comma.
        std::erase(parameter.value, '"');
        // Drops what an empty parameter leaves, as in "TEL;;CELL:". One with a name but no value
        // is kept.
        if (!parameter.value.empty() || !parameter.name.empty()) {
            property->parameters.push_back(std::move(parameter));
        }
    }
    property->value = line.substr(colon + 1);
    return true;
}

// The values of the parameters called `name`, each split at commas; bare values count
// as TYPE values, as 2.1 writes them.
std::vector<std::string> ValuesOf(const Property& property, std::string_view name) {
    std::vector<std::string> values;
    for (const Parameter& parameter : property.parameters) {
        if (parameter.name == name || (parameter.name.empty() && name == "TYPE")) {
            // A view into the property's own string. `values` gets copies, so the result does not
            // depend on the property afterwards.
            std::string_view rest = parameter.value;
            while (!rest.empty()) {
                size_t comma = rest.find(',');
                std::string_view one = Trim(rest.substr(0, comma));
                if (!one.empty()) {
                    values.emplace_back(one);
                }
                rest =
                    comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
        }
    }
    return values;
}

// ENCODING=QUOTED-PRINTABLE, or the bare 2.1 form.
std::string EncodingOf(const Property& property) {
    // The first parameter that names an encoding wins. A bare word has to be one of the four
    // listed here, since other bare words are types such as CELL.
    for (const Parameter& parameter : property.parameters) {
        std::string value = ToUpper(parameter.value);
        if (parameter.name == "ENCODING") {
            return value;
        }
        if (parameter.name.empty() && (value == "QUOTED-PRINTABLE" || value == "BASE64" ||
                                       value == "8BIT" || value == "7BIT")) {
            return value;
        }
    }
    return {};
}

// ValuesOf hands out bare 2.1 words as TYPE values, encodings included. ReadPhone uses this to
// keep them out of a phone's types.
bool IsEncodingWord(std::string_view value) {
    std::string upper = ToUpper(value);
    return upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "8BIT" || upper == "7BIT";
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = Upper(c);
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Turns "=XY" into the byte with that hex value and copies the rest: "=C3=A9" gives the two bytes
// 0xC3 and 0xA9. The result is bytes in the property's character set, not yet UTF-8.
bool DecodeQuotedPrintable(std::string_view text, std::string* out, std::string* why) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out->push_back(text[i]);
            continue;
        }
        // TakeLogicalLine leaves such a '=' in place when a blank line or the end of the file
        // follows it.
        if (i + 1 == text.size()) {
            break; // a soft line break at the very end
        }
        // Both digits must lie inside the text. A cut-off "=4" at the end gets -1 here and is
        // refused rather than read past the end.
        int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            *why = "bad quoted-printable text";
            return false;
        }
        out->push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

// Windows-1252's characters in 0x80..0x9F; 0 where it has none.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// To UTF-8 from the property's CHARSET (UTF-8 when it names none).
bool ToUtf8(const Property& property, std::string bytes, std::string* out, std::string* why) {
    // The first CHARSET value counts. When there is none, `charset` is UTF-8, so the "unsupported"
    // branch below never touches an empty list.
    std::vector<std::string> charsets = ValuesOf(property, "CHARSET");
    std::string charset = charsets.empty() ? "UTF-8" : ToUpper(charsets[0]);
    if (charset == "UTF-8" || charset == "UTF8" || charset == "US-ASCII") {
        *out = std::move(bytes);
    } else if (charset == "ISO-8859-1" || charset == "LATIN1" || charset == "WINDOWS-1252" ||
               charset == "CP1252") {
        bool windows = charset == "WINDOWS-1252" || charset == "CP1252";
        out->clear();
        char encoded[4];
        // Taken as unsigned char, so that 0xE9 becomes U+00E9 and not a negative number. In
        // ISO-8859-1 the byte value is the code point itself.
        for (unsigned char byte : bytes) {
            char32_t cp = byte;
            // Windows-1252 differs from ISO-8859-1 in these 32 bytes alone. Byte 0x81 reads entry
            // 1 of the table, finds 0 and is refused.
            if (windows && byte >= 0x80 && byte < 0xA0) {
                cp = kWindows1252High[byte - 0x80];
                if (cp == 0) {
                    *why = "a byte that has no character in WINDOWS-1252";
                    return false;
                }
            }
            out->append(encoded, static_cast<size_t>(handset::utf8::EncodeUtf8(cp, encoded)));
        }
    } else {
        *why = "unsupported CHARSET " + charsets[0];
        return false;
    }
    // Checks the outcome of both branches, since the first one takes the bytes over unseen. A NUL
    // is refused too, although it is valid UTF-8.
    if (out->find('\0') != std::string::npos ||
        !handset::utf8::StrictUtf16FromUtf8(*out).has_value()) {
        *why = charsets.empty() ? "text that is not UTF-8 (and no CHARSET names its encoding)"
                                : "text that is not " + charsets[0];
        return false;
    }
    return true;
}

// The value's bytes as text: transfer encoding undone, character set converted.
bool DecodeValue(const Property& property, std::string* out, std::string* why) {
    // The transfer encoding has to be undone first: the character set applies to the decoded
    // bytes, not to their "=XY" spelling.
    std::string encoding = EncodingOf(property);
    std::string bytes;
    if (encoding == "QUOTED-PRINTABLE") {
        if (!DecodeQuotedPrintable(property.value, &bytes, why)) {
            return false;
        }
    } else if (encoding.empty() || encoding == "8BIT" || encoding == "7BIT") {
        bytes = property.value;
    } else {
        *why = "a name or number in ENCODING=" + encoding + " (only quoted-printable is read)";
        return false;
    }
    return ToUtf8(property, std::move(bytes), out, why);
}

// Splits at `separator` where it is not escaped by a backslash; escapes are kept.
std::vector<std::string> SplitUnescaped(std::string_view text, char separator) {
    // Starts with one empty part, so the result is never empty and a caller may read parts[0]
    // without asking.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            // The pair is copied whole so that Unescape can still read it. "Smith\;Jones;Ann"
            // splits into "Smith\;Jones" and "Ann"; unescaping before the split would give three
            // parts.
            parts.back() += text.substr(i, 2);
            ++i;
        } else if (text[i] == separator) {
            parts.emplace_back();
        } else {
            parts.back() += text[i];
        }
    }
    return parts;
}

// "\n" "\N" "\," "\;" "\:" "\\"; any other backslash stays as written.
std::string Unescape(std::string_view text) {
    // Goes through the text once, taking a pair at a time. Two backslashes and an 'n' therefore
    // give a backslash and an 'n', not a line break.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == 'n' || next == 'N') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == ',' || next == ';' || next == ':' || next == '\\') {
                out += next;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A 4.0 "tel:" URI gives its number without scheme and URI parameters (";ext=...").
std::string NumberOf(const std::string& value) {
    std::string_view number = Trim(value);
    bool uri = number.size() >= 4 && EqualsNoCase(number.substr(0, 4), "tel:");
    if (uri) {
        number.remove_prefix(4);
        // "tel:+15550100;ext=5" becomes "+15550100". Without a ';' find answers npos and the whole
        // rest is kept.
        number = number.substr(0, number.find(';'));
        return std::string(Trim(number));
    }
    return Unescape(number);
}

// Adds the phone to `card` once the number has passed its check. An empty number is skipped and
// still counts as success, so one blank TEL line does not fail the file.
bool ReadPhone(const Property& property, const std::string& value, VCard* card, std::string* why) {
    VCardPhone phone;
    phone.number = NumberOf(value);
    if (phone.number.empty()) {
        return true; // "TEL;CELL:" with nothing after it: no number to keep
    }
    // A number holding ';' would send to two when picked.
    if (std::string problem = handset::network::NumberProblem(phone.number); !problem.empty()) {
        *why = problem + ": \"" + handset::utf8::Excerpt(phone.number) + "\"";
        return false;
    }
    for (const std::string& type : ValuesOf(property, "TYPE")) {
        if (IsEncodingWord(type)) {
            continue;
        }
        // Types are compared in lower case and listed once: "TEL;CELL;TYPE=cell,pref" gives the
        // single type "cell" and sets `preferred`.
        std::string lower = ToLower(type);
        if (lower == "pref") {
            phone.preferred = true;
        } else if (std::find(phone.types.begin(), phone.types.end(), lower) == phone.types.end()) {
            phone.types.push_back(lower);
        }
    }
    // Version 4.0 gives a rank, as in PREF=1. The rank itself is not kept: a value of any size
    // marks the phone as preferred.
    if (!ValuesOf(property, "PREF").empty()) {
        phone.preferred = true;
    }
    card->phones.push_back(std::move(phone));
    return true;
}

// What is known of a card between its BEGIN and END lines. EndCard checks `version` and `named`
// before it lets the card out.
struct OpenCard {
    VCard card;
    size_t line = 0; // where BEGIN:VCARD stood
    std::optional<Version> version;
    bool named = false; // an FN or N line was seen
};

// Goes through the physical lines once, with `next_` at the first line not yet used. Read skips
// blank lines and calls ReadLine, which takes a logical line, parses it and acts on its name. A
// card is built in `card_` and moved to the result at END. The first error ends the reading.
class Reader {
  public:
    explicit Reader(std::string_view text) : lines_(SplitLines(text)) {}

    bool Read(std::vector<VCard>* cards, std::string* error) {
        while (next_ < lines_.size()) {
            // Kept before ReadLine moves `next_`, so that an error in a folded line names the line
            // where the property began.
            size_t lineNumber = next_ + 1;
            if (Trim(lines_[next_]).empty()) {
                ++next_;
                continue;
            }
            std::string why;
            if (!ReadLine(cards, &why)) {
                *error = "line " + std::to_string(lineNumber) + ": " + why;
                return false;
            }
        }
        if (card_) {
            *error = "line " + std::to_string(card_->line) + ": a card without END:VCARD";
            return false;
        }
        return true;
    }

  private:
    // One logical line from `next_` on, with what folds into it and, for a
    // quoted-printable value, what its soft line breaks join to it.
    std::string TakeLogicalLine() {
        std::string line(lines_[next_++]);
        // Looks at the first physical line, before anything is joined. It finds both the bare 2.1
        // word and ENCODING=QUOTED-PRINTABLE.
        bool quotedPrintable = HeadOf(line).find("QUOTED-PRINTABLE") != std::string::npos;
        // Depends on a VERSION line already read. In a 2.1 card, folds that come before VERSION
        // lose one character like those of later versions.
        bool keepWhiteSpace = card_ && card_->version == Version::V21;
        while (next_ < lines_.size()) {
            std::string_view following = lines_[next_];
            bool softBreak = quotedPrintable && !line.empty() && line.back() == '=';
            if (IsFold(following)) {
                // The '=' goes before the next line is added, so "Ren=C3=" and "=A9" join to
                // "Ren=C3=A9" with no stray '=' in the middle.
                if (softBreak) {
                    line.pop_back();
                }
                line += keepWhiteSpace ? following : following.substr(1);
            } else if (softBreak && !following.empty()) {
                line.pop_back();
                line += following;
            } else {
                break;
            }
            ++next_;
        }
        return line;
    }

    bool ReadLine(std::vector<VCard>* cards, std::string* why) {
        size_t lineNumber = next_ + 1;
        std::string line = TakeLogicalLine();
        Property property;
        if (!ParseProperty(line, &property, why)) {
            return false;
        }
        // Done before the name is looked at, because it is mostly a property nobody reads, such as
        // a photo, that carries base64. Its unfolded lines would otherwise come back as properties
        // without a colon and fail the file.
        if (std::string encoding = EncodingOf(property); encoding == "BASE64" || encoding == "B") {
            // 2.1 exporters write long base64 values on lines of their own, unfolded,
            // up to a blank line; base64 has no colon.
            while (next_ < lines_.size() && !lines_[next_].empty() &&
                   lines_[next_].find(':') == std::string_view::npos) {
                ++next_;
            }
        }

        if (property.name == "BEGIN") {
            if (!EqualsNoCase(Trim(property.value), "VCARD")) {
                *why = "BEGIN:" + property.value + " is not a vCard";
                return false;
            }
            if (card_) {
                *why = "BEGIN:VCARD inside the card of line " + std::to_string(card_->line);
                return false;
            }
            card_.emplace();
            card_->line = lineNumber;
            return true;
        }
        // From here on a card is open, and the code below uses `card_` without asking again.
        if (!card_) {
            *why = "outside a card (BEGIN:VCARD missing)";
            return false;
        }
        if (property.name == "END") {
            if (!EqualsNoCase(Trim(property.value), "VCARD")) {
                *why = "END:" + property.value + " does not end a vCard";
                return false;
            }
            return EndCard(cards, why);
        }
        if (property.name == "VERSION") {
            std::string_view version = Trim(property.value);
            if (version == "2.1") {
                card_->version = Version::V21;
            } else if (version == "3.0") {
                card_->version = Version::V30;
            } else if (version == "4.0") {
                card_->version = Version::V40;
            } else {
                *why =
                    "unsupported vCard version \"" + handset::utf8::Excerpt(property.value) + "\"";
                return false;
            }
            return true;
        }
        // Returns before decoding, so an encoding or character set that cannot be read in a NOTE
        // does not cost the file its contacts.
        if (property.name != "FN" && property.name != "N" && property.name != "TEL") {
            return true;
        }
        std::string value;
        if (!DecodeValue(property, &value, why)) {
            return false;
        }
        VCard& card = card_->card;
        if (property.name == "FN") {
            // The first FN with text wins. `named` alone would not do, since an N line sets it too
            // and may come first.
            if (!card_->named || card.formattedName.empty()) {
                card.formattedName = Unescape(Trim(value));
            }
            card_->named = true;
        } else if (property.name == "N") {
            // N lists the family name, then the given name: "Doe;Ann;;;" gives lastName "Doe" and
            // firstName "Ann". Later parts are ignored, and a later N counts only while both names
            // are empty.
            std::vector<std::string> parts = SplitUnescaped(value, ';');
            if (card.lastName.empty() && card.firstName.empty()) {
                card.lastName = Unescape(Trim(parts[0]));
                card.firstName = parts.size() > 1 ? Unescape(Trim(parts[1])) : "";
            }
            card_->named = true;
        } else {
            return ReadPhone(property, value, &card, why);
        }
        // A name holding a line break would list as two contacts.
        for (const std::string* name : {&card.formattedName, &card.firstName, &card.lastName}) {
            if (std::any_of(name->begin(), name->end(),
                            [](unsigned char c) { return c < 0x20 || c == 0x7F; })) {
                *why =
                    "the name holds a control character: \"" + handset::utf8::Excerpt(*name) + "\"";
                return false;
            }
        }
        return true;
    }

    // Checks the card as a whole, which cannot be done earlier because VERSION and the names may
    // stand anywhere in it. Resetting `card_` lets the next BEGIN open a new one.
    bool EndCard(std::vector<VCard>* cards, std::string* why) {
        std::string where = "the card of line " + std::to_string(card_->line);
        if (!card_->version) {
            *why = where + " has no VERSION";
            return false;
        }
        if (!card_->named) {
            *why = where + " has no name (FN or N)";
            return false;
        }
        cards->push_back(std::move(card_->card));
        card_.reset();
        return true;
    }

    // Views into the text given to the constructor; ReadVCards keeps that text until the reading
    // is over.
    std::vector<std::string_view> lines_;
    size_t next_ = 0;
    // Set between BEGIN and END. Still set at the end of the file, it means END:VCARD is missing.
    std::optional<OpenCard> card_;
};

} // namespace

bool ReadVCards(std::istream& in, std::vector<VCard>* cards, std::string* error) {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *error = "cannot read the file";
        return false;
    }
    std::string_view view = text;
    // A byte order mark would otherwise stick to the first BEGIN, which would then not be a
    // property name.
    if (view.substr(0, 3) == "\xEF\xBB\xBF") {
        view.remove_prefix(3);
    }
    // Cards gather here and reach `cards` after the whole text has been read, so an error halfway
    // leaves the caller's list as it was.
    std::vector<VCard> read;
    if (!Reader(view).Read(&read, error)) {
        return false;
    }
    cards->insert(cards->end(), std::make_move_iterator(read.begin()),
                  std::make_move_iterator(read.end()));
    return true;
}
