// Where the font files live on the host, found with fontconfig.
//
// Loading fontconfig's configuration parses every one of its XML files, which costs a
// start more than the rest of it together. What the look-up found is therefore kept in
// the user's cache directory ($XDG_CACHE_HOME/vantorel/fonts.cache, by default under
// ~/.cache), with what it depended on (the configuration files and directories, the
// font directories, the environment fontconfig reads): the fonts are the host's, so
// every device of the user shares it. A start whose sources are unchanged reads that
// file instead, and any change looks up again.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace handset::gdi {

// One face of a font file (a collection holds several, told apart by index).
struct FontFile {
    std::string path;
    int index = 0;

    bool empty() const { return path.empty(); }
    bool operator<(const FontFile& other) const {
        return path != other.path ? path < other.path : index < other.index;
    }
    bool operator==(const FontFile& other) const = default;
};

// The handset's narrow face "Nina", whatever the case of the name.
bool IsNarrowFace(const std::string& faceName);

// The file a face name is drawn with: the narrow face is DejaVu Sans Condensed, every
// other name DejaVu Sans; the bold file for `bold`. Empty when fontconfig knows no such
// face.
const FontFile& FaceFile(const std::string& faceName, bool bold);

// The installed file that fontconfig ranks first among those holding `cp`, for text
// whose own face lacks it; with `colour`, a colour face (emoji) that holds it comes
// before every other. Empty when no installed font has it. Under the drawing lock.
FontFile FallbackFile(char32_t cp, bool bold, bool colour = false);

// Everything the fonts need from fontconfig: the four faces, and every drawable
// installed face with the characters it holds, in fontconfig's order of preference for
// sans-serif text of each weight.
class FontFileSet {
  public:
    // Looked up in a configuration of fontconfig's, loaded for this and dropped.
    static FontFileSet LookUp();
    // The set kept in `cache`; absent when the file is missing or unreadable, or when
    // anything it was looked up from has changed since.
    static std::optional<FontFileSet> Read(const std::filesystem::path& cache);
    // Replaces `cache` whole (through a file of this process beside it); false when it
    // cannot.
    bool Write(const std::filesystem::path& cache) const;
    // Read(cache), or else LookUp() written to `cache`; an empty path only looks up.
    static FontFileSet Find(const std::filesystem::path& cache);

    const FontFile& Face(bool narrow, bool bold) const { return faces_[narrow][bold]; }
    // The characters of a face are read the first time a character is looked for in it.
    FontFile Fallback(char32_t cp, bool bold, bool colour = false) const;

  private:
    using Ranges = std::vector<std::pair<char32_t, char32_t>>; // inclusive, ascending
    struct Font {
        FontFile file;
        bool colour = false;
        std::string_view charsetText; // in text_, until parsed into `ranges`
        mutable std::optional<Ranges> ranges;
    };
    struct Stamp {
        std::string source; // "file PATH" or "env NAME"
        std::string state;  // what the source was when the set was looked up
    };
    static std::vector<Stamp> StampsOf(const std::vector<std::string>& paths);
    static std::string StateOf(const std::string& source);
    static bool Holds(const Font& font, char32_t cp);

    std::shared_ptr<const char[]> text_; // the fonts' characters as text
    std::vector<Stamp> stamps_;
    FontFile faces_[2][2]; // [narrow][bold]
    std::vector<Font> fonts_;
    std::vector<int> orders_[2]; // [bold]: indices into fonts_, most preferred first
};

} // namespace handset::gdi
