// The font files fontconfig finds, kept in a device's fonts.cache between starts: read
// back as they were looked up, and looked up again whenever a source has changed.
#include "font_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using handset::gdi::FontFile;
using handset::gdi::FontFileSet;

// Latin, accented, a symbol, CJK, Hangul, emoji, and one no installed face has.
const char32_t kCodePoints[] = {U'A', U'\u00E9', U'\u2211', U'\u4F60', U'\uC548', U'\U0001F600',
                                U'\U0010FFFD'};

// Compares the four text faces, then the fallback for each sample character in both weights. It
// uses EXPECT throughout, so one run reports every difference, labelled with the face flags or the
// code point in hex.
void ExpectSameFiles(const FontFileSet& expected, const FontFileSet& actual) {
    for (bool narrow : {false, true}) {
        for (bool bold : {false, true})
            EXPECT_EQ(actual.Face(narrow, bold), expected.Face(narrow, bold)) << narrow << bold;
    }
    for (bool bold : {false, true}) {
        for (char32_t cp : kCodePoints) {
            EXPECT_EQ(actual.Fallback(cp, bold), expected.Fallback(cp, bold))
                << std::hex << static_cast<unsigned>(cp) << " bold " << bold;
        }
    }
}

// A file that can't be opened gives an empty string, not an error.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // caller reads it back.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Gives each test a temporary directory for the cache, and puts back the environment variables
// that fontconfig reads, since they belong to the whole process.
class FontFilesCache : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "font-files-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer, and
        // the final name is read from `pattern` afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        cache = dir / "fonts.cache";
        for (const char* name : {"FONTCONFIG_FILE", "XDG_CACHE_HOME"}) {
            const char* value = std::getenv(name);
            // The value is copied because a later setenv may invalidate getenv's pointer. An empty
            // optional marks a variable that was unset, which TearDown must unset again instead of
            // setting to "".
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // fontconfig keeps its own caches of the test's font directories here.
        setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        fs::remove_all(dir);
    }

    fs::path dir;
    fs::path cache;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(FontFilesCache, FindKeepsWhatItLooksUpAndReadGivesItBack) {
    const FontFileSet looked = FontFileSet::LookUp();
    // Cuts the path after its last slash, so the check doesn't depend on the directory where the
    // fonts are installed.
    ASSERT_EQ(looked.Face(true, false).path.substr(looked.Face(true, false).path.rfind('/') + 1),
              "DejaVuSansCondensed.ttf");
    EXPECT_FALSE(looked.Fallback(U'\u4F60', false).empty());
    EXPECT_TRUE(looked.Fallback(U'\U0010FFFD', false).empty());

    // No cache file exists yet, so this Find has to look the fonts up and write them, which the
    // next line confirms.
    ExpectSameFiles(looked, FontFileSet::Find(cache));
    ASSERT_TRUE(fs::exists(cache));
    std::optional<FontFileSet> kept = FontFileSet::Read(cache);
    ASSERT_TRUE(kept);
    ExpectSameFiles(looked, *kept);

    // Written again after its characters were read, it still reads the same.
    ASSERT_TRUE(kept->Write(cache));
    std::optional<FontFileSet> again = FontFileSet::Read(cache);
    ASSERT_TRUE(again);
    ExpectSameFiles(looked, *again);
}

// A configuration of the test's own, which takes in the system's and adds a font
// directory: changing the file, the directory (a font installed), or where fontconfig is
// told to look, each makes the kept set stale, and Find looks up and keeps it afresh.
TEST_F(FontFilesCache, AnyChangedSourceMakesTheKeptSetStale) {
    const fs::path config = dir / "fonts.conf";
    const fs::path fonts = dir / "fonts";
    fs::create_directory(fonts);
    WriteAll(config, "<?xml version=\"1.0\"?>\n<fontconfig>\n<include>/etc/fonts/fonts.conf</include>\n"
                     "<dir>" + fonts.string() + "</dir>\n</fontconfig>\n");
    ASSERT_EQ(setenv("FONTCONFIG_FILE", config.c_str(), 1), 0);
    FontFileSet::Find(cache);
    // Shows that the kept set is valid before any change, so a failed Read further down can be put
    // down to the change.
    ASSERT_TRUE(FontFileSet::Read(cache));

    struct Change {
        const char* name;
        void (*apply)(const fs::path& config, const fs::path& fonts);
    } changes[] = {
        {"configuration file",
         [](const fs::path& config, const fs::path&) {
             // Moves only the time stamp and leaves the content alone; five seconds are enough to
             // show even on a file system with coarse times.
             fs::last_write_time(config, fs::last_write_time(config) + std::chrono::seconds(5));
         }},
        {"font directory",
         [](const fs::path&, const fs::path& fonts) {
             // Adding an entry updates the directory's modification time. The file is empty, so it
             // brings no usable font.
             WriteAll(fonts / "new.ttf", "");
         }},
        {"environment",
         [](const fs::path& config, const fs::path&) {
             // The added "./" leads to the same file, so only the variable's text differs.
             setenv("FONTCONFIG_FILE", (config.parent_path() / "./fonts.conf").c_str(), 1);
         }},
    };
    // The changes add up: each round starts from the cache that Find rewrote in the round before.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(config, fonts);
        EXPECT_FALSE(FontFileSet::Read(cache));
        // Must be taken before Find runs, as Find overwrites the file.
        const std::string before = ReadAll(cache);
        ExpectSameFiles(FontFileSet::LookUp(), FontFileSet::Find(cache));
        EXPECT_NE(ReadAll(cache), before) << "kept afresh";
        EXPECT_TRUE(FontFileSet::Read(cache));
    }
}

TEST_F(FontFilesCache, DamagedFileIsNotReadAndFindReplacesIt) {
    FontFileSet::Find(cache);
    const std::string good = ReadAll(cache);
    // The search text is 9 characters long with its line break, which is why the damaged order
    // line below resumes at order + 9, with 99999 put in front of the line's own numbers.
    const size_t order = good.find("\norder 1 ");
    ASSERT_NE(order, std::string::npos);
    struct Damage {
        const char* name;
        std::string text;
    } damages[] = {
        {"empty", ""},
        {"header only", good.substr(0, good.find('\n') + 1)},
        {"other header", "vantorel fonts 0" + good.substr(good.find('\n'))},
        {"cut in the middle", good.substr(0, good.size() / 2)},
        {"last line cut", good.substr(0, good.size() - 1)},
        {"order beyond the fonts", good.substr(0, order) + "\norder 1 99999 " + good.substr(order + 9)},
        {"unknown line", good.substr(0, order) + "\nsomething else" + good.substr(order)},
    };
    // Each damage is built from the good text, so unlike the changes above they don't add up. Find
    // must leave a readable file after each one.
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        WriteAll(cache, damage.text);
        EXPECT_FALSE(FontFileSet::Read(cache));
        FontFileSet::Find(cache);
        EXPECT_TRUE(FontFileSet::Read(cache));
    }
    fs::remove(cache);
    // A missing file is an ordinary empty result too.
    EXPECT_FALSE(FontFileSet::Read(cache));
}

} // namespace
