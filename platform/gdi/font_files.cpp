/*
 * Tells which font file draws a face or a fallback character, from fontconfig's ordered font
 * lists, and keeps the answer in a text cache so that later starts can do without fontconfig. Find
 * tries Read first, which turns the cache down once a recorded file or environment variable has
 * changed; LookUp then asks fontconfig anew and Write stores the result. The characters of each
 * font stay as text in one shared buffer until Holds first needs them. The one set behind FaceFile
 * and FallbackFile is made on first use and kept for the life of the process.
 */
#include "font_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <system_error>

#include "fontconfig_library.h"

namespace handset::gdi {
namespace {

namespace fs = std::filesystem;

// The first line of the cache. Read wants it exactly, so a change to the line format needs a new
// header here for older caches to be dropped.
constexpr const char* kHeader = "vantorel fonts 2";
// $XDG_CACHE_HOME/vantorel/fonts.cache, by default ~/.cache/vantorel/fonts.cache;
// empty when there is neither.
fs::path CachePath() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    fs::path dir;
    // Only absolute paths count; a relative one would move the cache with the current directory.
    // An empty value fails the test too.
    if (cache && cache[0] == '/')
        dir = cache;
    else if (home && home[0] == '/')
        dir = fs::path(home) / ".cache";
    else
        return {};
    // The error is ignored: without the directory the cache cannot be read or written, and the
    // look-up still gives its answer.
    std::error_code error;
    fs::create_directories(dir / "vantorel", error);
    return dir / "vantorel" / "fonts.cache";
}

// What fontconfig reads besides its configuration files: where those are, and where
// the user's own configuration and fonts would be.
constexpr const char* kEnvironment[] = {
    "FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME"};

// The caller owns the pattern and destroys it. The configuration's rules are applied before the
// defaults, which only fill in what is still unset.
FcPattern* Pattern(FcConfig* config, const char* family, bool bold) {
    FcPattern* pattern = Fontconfig().FcPatternCreate();
    Fontconfig().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    Fontconfig().FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    Fontconfig().FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    Fontconfig().FcConfigSubstitute(config, pattern, FcMatchPattern);
    Fontconfig().FcDefaultSubstitute(pattern);
    return pattern;
}

// The path belongs to the pattern, so it is copied out before the caller destroys that. An empty
// path means the pattern names no file.
FontFile FileOf(const FcPattern* font) {
    FontFile file;
    FcChar8* path = nullptr;
    if (Fontconfig().FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch) {
        file.path = reinterpret_cast<const char*>(path);
        if (Fontconfig().FcPatternGetInteger(font, FC_INDEX, 0, &file.index) != FcResultMatch)
            file.index = 0;
    }
    return file;
}

// Fontconfig answers with the nearest font it has, so the file may be of another family than the
// one asked for.
FontFile Match(FcConfig* config, const char* family, bool bold) {
    FontFile file;
    FcPattern* pattern = Pattern(config, family, bold);
    FcResult result;
    if (FcPattern* match = Fontconfig().FcFontMatch(config, pattern, &result)) {
        file = FileOf(match);
        Fontconfig().FcPatternDestroy(match);
    }
    Fontconfig().FcPatternDestroy(pattern);
    return file;
}

// Outlines, and colour bitmaps (emoji), which are scaled to the text; plain bitmap
// faces come in fixed sizes only.
bool IsColour(const FcPattern* font) {
    FcBool color = FcFalse;
    Fontconfig().FcPatternGetBool(font, FC_COLOR, 0, &color);
    return color;
}

bool IsDrawable(const FcPattern* font) {
    FcBool scalable = FcFalse;
    Fontconfig().FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
    return scalable || IsColour(font);
}

// The first range of a font, at the start of the text or after a newline, gets no space before it.
// The buffer holds the longest case: a space, two numbers of eight digits and a dash, 18
// characters.
void AppendRange(std::string* text, char32_t first, char32_t last) {
    char buffer[24];
    char* end = buffer;
    if (!text->empty() && text->back() != '\n')
        *end++ = ' ';
    end = std::to_chars(end, buffer + sizeof buffer, static_cast<uint32_t>(first), 16).ptr;
    if (last != first) {
        *end++ = '-';
        end = std::to_chars(end, buffer + sizeof buffer, static_cast<uint32_t>(last), 16).ptr;
    }
    text->append(buffer, end);
}

// Appends a charset as hexadecimal ranges, "first-last" or a lone code point,
// space-separated. The runs of set bits are taken whole, a word at a time.
void AppendRanges(std::string* text, const FcCharSet* charset) {
    // While `open`, first..last is a range not yet written, because the next run may still extend
    // it.
    bool open = false;
    char32_t first = 0, last = 0;
    FcChar32 map[FC_CHARSET_MAP_SIZE];
    FcChar32 next;
    for (FcChar32 base = Fontconfig().FcCharSetFirstPage(charset, map, &next);
         base != FC_CHARSET_DONE; base = Fontconfig().FcCharSetNextPage(charset, map, &next)) {
        for (int word = 0; word < FC_CHARSET_MAP_SIZE; ++word) {
            uint32_t bits = map[word];
            int bit = 0;
            while (bits) {
                const int skip = __builtin_ctz(bits); // clear bits before the run
                bit += skip;
                bits >>= skip;
                // With bits 0b1110, the skip is 1, the bits become 0b111 and the run is 3. A run
                // up to the top of the word is taken from `bit` instead, as a full word would
                // leave ~bits zero, for which __builtin_ctz is undefined.
                const int run = bits == 0xFFFFFFFFu >> bit ? 32 - bit : __builtin_ctz(~bits);
                const char32_t start = base + static_cast<char32_t>(word * 32 + bit);
                // A run that starts right after the last one continues it, so a range crossing
                // words or pages is written once: 10-1f and 20-2f become 10-2f.
                if (!open || start != last + 1) {
                    if (open)
                        AppendRange(text, first, last);
                    first = start;
                    open = true;
                }
                last = start + static_cast<char32_t>(run) - 1;
                bit += run;
                // Shifting a 32-bit value by 32 is undefined, so a full word is cleared directly.
                bits = run >= 32 ? 0 : bits >> run;
            }
        }
    }
    if (open)
        AppendRange(text, first, last);
}

// Copies the strings and frees the list, so the caller must not use the list again. A null list
// gives no strings.
std::vector<std::string> Strings(FcStrList* list) {
    std::vector<std::string> strings;
    if (!list)
        return strings;
    while (FcChar8* s = Fontconfig().FcStrListNext(list))
        strings.emplace_back(reinterpret_cast<const char*>(s));
    Fontconfig().FcStrListDone(list);
    return strings;
}

// The user's configuration, which the system's includes when it is there.
std::vector<std::string> UserConfigPaths() {
    // Listed whether they exist or not: a missing one is stamped "absent", so creating it later
    // makes the cache stale.
    std::vector<std::string> paths;
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string configHome = config && *config ? config
                             : home            ? std::string(home) + "/.config"
                                               : "";
    if (!configHome.empty()) {
        paths.push_back(configHome + "/fontconfig/fonts.conf");
        paths.push_back(configHome + "/fontconfig/conf.d");
    }
    if (home) {
        paths.push_back(std::string(home) + "/.fonts.conf");
        paths.push_back(std::string(home) + "/.fonts.conf.d");
    }
    return paths;
}

// Tabs and newlines separate the fields and lines of the cache, so a string with either could not
// be read back as it was.
bool Printable(const std::string& s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return c == '\t' || c == '\n'; });
}

// The lines are views into `text`, whose buffer has to outlive them.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        if (end == std::string_view::npos)
            break; // a line without its end was cut short
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The line must be longer than the word, so taking what follows the space stays within it, even if
// nothing follows.
bool StartsWith(std::string_view line, std::string_view word) {
    return line.size() > word.size() && line.compare(0, word.size(), word) == 0 &&
           line[word.size()] == ' ';
}

// A face's index in its file: decimal digits only, at most 0xFFFF.
bool ParseIndex(std::string_view text, int* index) {
    unsigned value = 0;
    // from_chars stops at the first character that is no digit without reporting an error, so
    // `end` is checked as well, to refuse "12x".
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 0xFFFF)
        return false;
    *index = static_cast<int>(value);
    return true;
}

// "INDEX PATH" after a line's first words; false when malformed.
bool ParseFile(std::string_view rest, FontFile* file) {
    size_t space = rest.find(' ');
    // Only the first space separates, so a path may have spaces of its own: "0 /a b.ttf" gives
    // index 0 and "/a b.ttf".
    if (space == std::string_view::npos || space + 1 >= rest.size() ||
        !ParseIndex(rest.substr(0, space), &file->index))
        return false;
    file->path = std::string(rest.substr(space + 1));
    return true;
}

} // namespace

// A source is "env NAME" or "file PATH", and the prefix is cut off by its length, so no other kind
// may be passed. The "=" before a value tells a variable set to nothing, "=", from one that is not
// set.
std::string FontFileSet::StateOf(const std::string& source) {
    if (source.compare(0, 4, "env ") == 0) {
        const char* value = std::getenv(source.c_str() + 4);
        return value ? std::string("=") + value : "unset";
    }
    struct stat st {};
    // A directory's modification time changes when an entry is added or removed, which is how a
    // newly installed font is noticed.
    if (::stat(source.c_str() + 5, &st) != 0)
        return "absent";
    // "SECONDS.NANOSECONDS SIZE INODE", the nanoseconds in nine digits. (Every start
    // checks each font directory: formatted without printf.)
    char buffer[96];
    // Large enough: three numbers of up to 20 characters, nine digits of nanoseconds and three
    // separators make 72.
    char* const end = buffer + sizeof buffer;
    char* p = std::to_chars(buffer, end, static_cast<long long>(st.st_mtim.tv_sec)).ptr;
    *p++ = '.';
    char nanoseconds[16];
    char* digits = std::to_chars(nanoseconds, nanoseconds + sizeof nanoseconds,
                                 static_cast<long>(st.st_mtim.tv_nsec))
                       .ptr;
    // to_chars writes no leading zeros, so they are put in here: 5000000 has seven digits and
    // becomes 005000000.
    p = std::fill_n(p, std::max<ptrdiff_t>(0, 9 - (digits - nanoseconds)), '0');
    p = std::copy(nanoseconds, digits, p);
    *p++ = ' ';
    p = std::to_chars(p, end, static_cast<long long>(st.st_size)).ptr;
    *p++ = ' ';
    p = std::to_chars(p, end, static_cast<unsigned long long>(st.st_ino)).ptr;
    return std::string(buffer, p);
}

// The environment comes first, then each path once. The states are read only after the list is
// complete.
std::vector<FontFileSet::Stamp> FontFileSet::StampsOf(const std::vector<std::string>& paths) {
    std::vector<Stamp> stamps;
    for (const char* name : kEnvironment)
        stamps.push_back(Stamp{std::string("env ") + name, {}});
    for (const std::string& path : paths) {
        Stamp stamp{"file " + path, {}};
        // The user's own paths may already be among those fontconfig reported.
        if (std::none_of(stamps.begin(), stamps.end(),
                         [&](const Stamp& known) { return known.source == stamp.source; }))
            stamps.push_back(std::move(stamp));
    }
    for (Stamp& stamp : stamps)
        stamp.state = StateOf(stamp.source);
    return stamps;
}

FontFileSet FontFileSet::LookUp() {
    FontFileSet set;
    FcConfig* config = Fontconfig().FcInitLoadConfigAndFonts();
    // This set has no stamps, and Read refuses a cache without stamps, so a failed look-up is
    // tried again at the next start.
    if (!config)
        return set;
    std::vector<std::string> sources = Strings(Fontconfig().FcConfigGetConfigFiles(config));
    for (auto list :
         {Fontconfig().FcConfigGetConfigDirs(config), Fontconfig().FcConfigGetFontDirs(config)}) {
        std::vector<std::string> dirs = Strings(list);
        sources.insert(sources.end(), dirs.begin(), dirs.end());
    }
    std::vector<std::string> user = UserConfigPaths();
    sources.insert(sources.end(), user.begin(), user.end());
    set.stamps_ = StampsOf(sources);

    // Maps a file to its place in fonts_. A file found in both the regular and the bold order is
    // stored once, with one copy of its characters.
    std::map<FontFile, int> known;
    std::string text;
    // Offsets rather than views, because `text` may move its buffer as it grows.
    std::vector<std::pair<size_t, size_t>> spans; // of each font's characters in `text`
    for (int bold = 0; bold < 2; ++bold) {
        // The first index is 1 for the narrow face, as Face is asked with the result of
        // IsNarrowFace.
        set.faces_[1][bold] = Match(config, "DejaVu Sans Condensed", bold);
        set.faces_[0][bold] = Match(config, "DejaVu Sans", bold);
        FcPattern* pattern = Pattern(config, "sans-serif", bold);
        FcResult result;
        // FcFalse leaves in the fonts whose characters earlier ones already have; Fallback needs
        // them to find a colour font behind a plain one.
        if (FcFontSet* sorted =
                Fontconfig().FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont; ++i) {
                FcCharSet* charset = nullptr;
                if (!IsDrawable(sorted->fonts[i]) ||
                    Fontconfig().FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) !=
                        FcResultMatch)
                    continue;
                FontFile file = FileOf(sorted->fonts[i]);
                if (file.empty())
                    continue;
                // The size before the push is the index the new font will get; for a known file
                // emplace changes nothing and `it` gives the index it has.
                auto [it, added] = known.emplace(file, static_cast<int>(set.fonts_.size()));
                if (added) {
                    set.fonts_.push_back(
                        Font{std::move(file), IsColour(sorted->fonts[i]) != 0, {}, std::nullopt});
                    const size_t start = text.size();
                    AppendRanges(&text, charset);
                    spans.emplace_back(start, text.size() - start);
                    // Lies outside the span just noted, and makes the next font's ranges start
                    // without a space.
                    text.push_back('\n');
                }
                // Added for known files too, since the two weights rank the same fonts
                // differently.
                set.orders_[bold].push_back(it->second);
            }
            Fontconfig().FcFontSetDestroy(sorted);
        }
        Fontconfig().FcPatternDestroy(pattern);
    }
    Fontconfig().FcConfigDestroy(config);
    // The views point into this block, which text_ shares, so they stay valid when the set is
    // moved or copied.
    auto kept = std::make_shared_for_overwrite<char[]>(text.size());
    std::copy(text.begin(), text.end(), kept.get());
    for (size_t i = 0; i < spans.size(); ++i)
        set.fonts_[i].charsetText = std::string_view(kept.get() + spans[i].first, spans[i].second);
    set.text_ = std::move(kept);
    return set;
}

// Gives up, leaving the existing cache as it was, when a string cannot stand on a line. The stamps
// go first, so that Read can refuse a stale cache early, and the fonts before the orders, whose
// indices Read checks against them.
bool FontFileSet::Write(const fs::path& cache) const {
    std::string out;
    // An estimate that saves reallocations; the string still grows if it falls short.
    size_t size = 4096;
    for (const Font& font : fonts_)
        size += font.file.path.size() + font.charsetText.size() + 32;
    out.reserve(size);
    auto number = [&out](int value) {
        char digits[16];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    };
    out.append(kHeader).append("\n");
    for (const Stamp& stamp : stamps_) {
        if (!Printable(stamp.source) || !Printable(stamp.state))
            return false;
        out.append("stamp ").append(stamp.state).append("\t").append(stamp.source).append("\n");
    }
    for (int narrow = 0; narrow < 2; ++narrow) {
        for (int bold = 0; bold < 2; ++bold) {
            const FontFile& file = faces_[narrow][bold];
            // A face without a file gets no line, and its entry is empty again after reading.
            if (file.empty())
                continue;
            if (!Printable(file.path))
                return false;
            out.append("face ");
            number(narrow);
            out += ' ';
            number(bold);
            out += ' ';
            number(file.index);
            out.append(" ").append(file.path).append("\n");
        }
    }
    for (const Font& font : fonts_) {
        if (!Printable(font.file.path))
            return false;
        out.append("font ");
        number(font.file.index);
        out.append(font.colour ? " 1 " : " 0 ").append(font.file.path).append("\nchars ");
        out.append(font.charsetText).append("\n");
    }
    // Both lines are written even when a list is empty, because Read insists on both.
    for (int bold = 0; bold < 2; ++bold) {
        out.append("order ");
        number(bold);
        for (int index : orders_[bold]) {
            out += ' ';
            number(index);
        }
        out += '\n';
    }
    // Lets Read tell a complete file from one cut short.
    out.append("end\n");

    // One name per process: two starts may write at once, and the last rename wins.
    fs::path temporary = cache;
    temporary += ".new." + std::to_string(::getpid());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(out.data(), static_cast<std::streamsize>(out.size()));
        // Checked before the rename, so that a failed write, on a full disk for instance, does not
        // replace a good cache.
        if (!file.flush())
            return false;
    }
    std::error_code error;
    // The temporary file is in the cache's own directory, so the rename replaces the old cache in
    // one step and a reader finds either the old or the new one whole.
    fs::rename(temporary, cache, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

// Strict on purpose: any line that does not parse discards the whole cache, and the caller looks
// the fonts up again.
std::optional<FontFileSet> FontFileSet::Read(const fs::path& cache) {
    std::shared_ptr<char[]> text;
    size_t size = 0;
    {
        // Opened at the end, so that tellg gives the size.
        std::ifstream file(cache, std::ios::binary | std::ios::ate);
        if (!file)
            return std::nullopt;
        const std::streamoff length = file.tellg();
        if (length <= 0)
            return std::nullopt;
        size = static_cast<size_t>(length);
        text = std::make_shared_for_overwrite<char[]>(size); // not cleared first
        file.seekg(0);
        if (!file.read(text.get(), length))
            return std::nullopt;
    }
    std::vector<std::string_view> lines = Lines(std::string_view(text.get(), size));
    if (lines.size() < 2 || lines.front() != kHeader || lines.back() != "end")
        return std::nullopt;
    FontFileSet set;
    // Keeps the buffer alive for the character views the fonts take from it.
    set.text_ = text;
    set.fonts_.reserve(lines.size() / 2); // two lines a font
    bool ordered[2] = {false, false};
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (StartsWith(line, "stamp")) {
            std::string_view rest = line.substr(6);
            // The state comes before the tab and the source after it; Write lets neither contain a
            // tab.
            size_t tab = rest.find('\t');
            if (tab == std::string_view::npos)
                return std::nullopt;
            Stamp stamp{std::string(rest.substr(tab + 1)), std::string(rest.substr(0, tab))};
            // StateOf cuts the prefix off by length, so any other kind is refused before it is
            // called.
            if (stamp.source.compare(0, 5, "file ") != 0 && stamp.source.compare(0, 4, "env ") != 0)
                return std::nullopt;
            if (StateOf(stamp.source) != stamp.state)
                return std::nullopt; // changed since the look-up
            set.stamps_.push_back(std::move(stamp));
        } else if (StartsWith(line, "face")) {
            // The flags have fixed places: in "face 1 0 2 /a.ttf" the narrow flag is at 5, the
            // bold flag at 7, and the index and path start at 9.
            if (line.size() < 10 || (line[5] != '0' && line[5] != '1') || line[6] != ' ' ||
                (line[7] != '0' && line[7] != '1') || line[8] != ' ')
                return std::nullopt;
            if (!ParseFile(line.substr(9), &set.faces_[line[5] - '0'][line[7] - '0']))
                return std::nullopt;
        } else if (StartsWith(line, "font")) {
            Font font;
            // "font INDEX COLOUR PATH", COLOUR 0 or 1 after the index.
            std::string_view rest = line.substr(5);
            size_t space = rest.find(' ');
            // The size test leaves room for the flag, a space and at least one character of path.
            if (space == std::string_view::npos || rest.size() < space + 4 ||
                (rest[space + 1] != '0' && rest[space + 1] != '1') || rest[space + 2] != ' ')
                return std::nullopt;
            font.colour = rest[space + 1] == '1';
            // The line after this one must be the font's characters and must come before the
            // closing "end".
            if (!ParseIndex(rest.substr(0, space), &font.file.index) || i + 2 >= lines.size() ||
                lines[i + 1].compare(0, 6, "chars ") != 0)
                return std::nullopt;
            font.file.path = std::string(rest.substr(space + 3));
            // Steps over the characters' line, so the loop does not meet it as a line of its own.
            font.charsetText = lines[++i].substr(6);
            set.fonts_.push_back(std::move(font));
        } else if (StartsWith(line, "order") && line.size() >= 7 &&
                   (line[6] == '0' || line[6] == '1') && (line.size() == 7 || line[7] == ' ')) {
            const int bold = line[6] - '0';
            // Indices into the fonts above, each after a space.
            const char* p = line.data() + 7;
            const char* const end = line.data() + line.size();
            set.orders_[bold].reserve(set.fonts_.size());
            while (p < end) {
                unsigned index = 0;
                auto [after, error] = std::from_chars(p + 1, end, index);
                // An index must name a font already read, since Fallback uses it without checking.
                if (*p != ' ' || error != std::errc() || index >= set.fonts_.size())
                    return std::nullopt;
                set.orders_[bold].push_back(static_cast<int>(index));
                p = after;
            }
            ordered[bold] = true;
        } else {
            return std::nullopt;
        }
    }
    // Faces may be missing, but without stamps the cache could never go stale, and without an
    // order a weight would have no fallback.
    if (set.stamps_.empty() || !ordered[0] || !ordered[1])
        return std::nullopt;
    return set;
}

FontFileSet FontFileSet::Find(const fs::path& cache) {
    // No place for a cache, so the fonts are looked up at every start.
    if (cache.empty())
        return LookUp();
    if (std::optional<FontFileSet> kept = Read(cache))
        return std::move(*kept);
    FontFileSet set = LookUp();
    set.Write(cache); // without it the next start looks up again
    return set;
}

// The first question about a font parses its text and stores the ranges in it, although it is
// const, so threads must not ask about the same font at the same time.
bool FontFileSet::Holds(const Font& font, char32_t cp) {
    if (!font.ranges) {
        // Malformed text holds what it held up to there.
        Ranges ranges;
        const char* p = font.charsetText.data();
        const char* const end = p + font.charsetText.size();
        while (p < end) {
            uint32_t first = 0, last = 0;
            auto [after, error] = std::from_chars(p, end, first, 16);
            if (error != std::errc())
                break;
            last = first;
            if (after < end && *after == '-') {
                auto [afterLast, lastError] = std::from_chars(after + 1, end, last, 16);
                if (lastError != std::errc())
                    break;
                after = afterLast;
            }
            // The search below needs ranges that ascend without overlap, so one that runs
            // backwards or starts within an earlier one ends the parse.
            if (last < first || (!ranges.empty() && first <= ranges.back().second))
                break;
            ranges.emplace_back(static_cast<char32_t>(first), static_cast<char32_t>(last));
            p = after;
            while (p < end && *p == ' ')
                ++p;
        }
        font.ranges = std::move(ranges);
    }
    const Ranges& ranges = *font.ranges;
    // Finds the first range starting after `cp`; only the one before it can hold `cp`. With 20-7e
    // and a0-ff, 0x80 leads to 20-7e, which ends too early, so the answer is no.
    auto it = std::upper_bound(ranges.begin(), ranges.end(), cp,
                               [](char32_t c, const auto& range) { return c < range.first; });
    return it != ranges.begin() && cp <= std::prev(it)->second;
}

// Goes through the fonts in fontconfig's order for the weight. When colour is wanted, colour fonts
// are tried first and then every font, so a character only a plain font has is still found. The
// file is empty when no font has it.
FontFile FontFileSet::Fallback(char32_t cp, bool bold, bool colour) const {
    if (colour) {
        for (int index : orders_[bold]) {
            if (fonts_[index].colour && Holds(fonts_[index], cp))
                return fonts_[index].file;
        }
    }
    for (int index : orders_[bold]) {
        if (Holds(fonts_[index], cp))
            return fonts_[index].file;
    }
    return FontFile{};
}

namespace {

const FontFileSet& TheFiles() {
    // Set up once, at the first question, and never freed, so the references FaceFile gives out
    // stay valid. Fonts installed later are seen only by the next process.
    static const FontFileSet& files = *new FontFileSet(FontFileSet::Find(CachePath()));
    return files;
}

} // namespace

bool IsNarrowFace(const std::string& faceName) {
    // Face names are matched as the handset does, whatever their case.
    std::string lower = faceName;
    // Folds ASCII letters only, so the result does not depend on the locale.
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "nina";
}

// Every name but the narrow one gets the ordinary face. The file is empty if the look-up found
// none.
const FontFile& FaceFile(const std::string& faceName, bool bold) {
    return TheFiles().Face(IsNarrowFace(faceName), bold);
}

FontFile FallbackFile(char32_t cp, bool bold, bool colour) {
    return TheFiles().Fallback(cp, bold, colour);
}

} // namespace handset::gdi
