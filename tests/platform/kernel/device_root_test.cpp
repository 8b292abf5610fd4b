/*
 * Checks that a device directory keeps its files, settings and databases to itself. Most tests
 * start with root_ already set as the device root, then plant files, links or modes on the host
 * and see what SetRoot, MapPath, the settings calls or DeviceDatabaseFile make of them. Handset
 * paths map below fs/, while settings.ini and the databases lie beside it in the root. The current
 * root is shared by these calls, so several tests also check that a refused SetRoot leaves the
 * earlier one in force.
 */
#include <fstream>
#include <functional>
#include <unistd.h>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "temp_device.h"

namespace {

namespace fs = std::filesystem;
using handset::device::MapPath;

// Uses lstat, so a link would report its own mode and not its target's. The mask keeps the
// permission bits with setuid, setgid and sticky, and drops the file type.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

class KernelDeviceRoot : public TempDeviceTest {};

TEST_F(KernelDeviceRoot, SetRootMakesTheFileSystemAndAPrivateRunDirectory) {
    EXPECT_TRUE(fs::is_directory(root_ / "fs"));
    struct stat run {};
    ASSERT_EQ(stat((root_ / "run").c_str(), &run), 0);
    EXPECT_TRUE(S_ISDIR(run.st_mode));
    EXPECT_EQ(run.st_mode & 07777, 0700u);
    EXPECT_EQ(handset::device::Root(), fs::absolute(root_).lexically_normal());
}

TEST_F(KernelDeviceRoot, SetRootTightensAnExistingRunDirectory) {
    fs::path other = root_ / "other";
    fs::create_directories(other / "run");
    // Opens the directory to everyone, 0777, so the 0700 expected below can only come from SetRoot
    // changing a directory it found.
    fs::permissions(other / "run", fs::perms::all);
    ASSERT_TRUE(handset::device::SetRoot(other));
    EXPECT_EQ(fs::status(other / "run").permissions(), fs::perms::owner_all);
    EXPECT_EQ(handset::device::Root(), other);
}

// A regular file stands where the root should be, so fs/ and run/ cannot be made below it; the
// device in use must survive the failed switch.
TEST_F(KernelDeviceRoot, SetRootFailsWhereNoDirectoryCanBeMadeAndKeepsTheDevice) {
    std::ofstream(root_ / "plain-file") << "x";
    EXPECT_FALSE(handset::device::SetRoot(root_ / "plain-file"));
    EXPECT_EQ(handset::device::Root(), root_);
}

// The byte FF cannot occur in UTF-8. The message shows U+FFFD, bytes EF BF BD, in its place so
// that the error text itself stays valid, and the missing parent directory shows that the check
// comes before any creation.
TEST_F(KernelDeviceRoot, ARootWhosePathIsNotUtf8IsRefusedBeforeAnythingIsMade) {
    std::string error;
    EXPECT_FALSE(handset::device::SetRoot(root_ / "phone\xFF" / "device", &error));
    EXPECT_NE(error.find("phone\xEF\xBF\xBD/device: not valid UTF-8"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(root_ / "phone\xFF"));
    EXPECT_EQ(handset::device::Root(), root_);
}

// Both slashes separate names, and a leading one does not make the path absolute on the host.
// UTF-16 names become UTF-8, so U+00E9 turns into the bytes C3 A9.
TEST_F(KernelDeviceRoot, MapsHandsetPathsIntoFs) {
    struct Case {
        std::u16string device;
        fs::path host; // relative to fs/
    };
    const Case cases[] = {
        {u"\\Program Files\\Vantorel\\maillist.dat", "Program Files/Vantorel/maillist.dat"},
        {u"Program Files/Vantorel/signature.dat", "Program Files/Vantorel/signature.dat"},
        {u"\\\\a\\\\b\\", "a/b"},                      // doubled and trailing separators
        {u"/etc/passwd", "etc/passwd"},                // a host path stays a handset path
        {u"\\...\\x..y\\.hidden", ".../x..y/.hidden"}, // only "." and ".." are special
        {u"\\Mes documents\\caf\u00e9 \u00fc.txt", "Mes documents/caf\xC3\xA9 \xC3\xBC.txt"},
        {u"\\", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fs::path(c.host).string());
        std::optional<fs::path> mapped = MapPath(c.device);
        ASSERT_TRUE(mapped.has_value());
        // Joining an empty path would add a trailing separator, and std::filesystem compares "fs/"
        // and "fs" as different, so the root case is compared without the join.
        EXPECT_EQ(*mapped, c.host.empty() ? root_ / "fs" : root_ / "fs" / c.host);
    }
}

// Refusal goes by the form of the path, not by where it would end: "a\\.." would stay inside fs/
// yet maps to nothing, as does a lone "." component. A colon is refused in any component, which
// covers drive letters and stream names.
TEST_F(KernelDeviceRoot, NoPathLeavesFs) {
    const std::u16string escapes[] = {
        u"..",
        u"\\..\\store.db",
        u"\\Program Files\\..\\..\\store.db",
        u"Program Files/../../run/x",
        u"a\\..",
        u"\\.\\x",
        u"C:\\Windows\\x",
        u"\\Program Files\\c:x",
        u"\\x\\stream:name",
        u"\\\\?\\C:\\x",
        std::u16string(u"\\a\0/../../b", 11), // NUL: the host would cut the name there
        u"\\a\xD800\\b",                      // unpaired surrogate
    };
    for (const std::u16string& path : escapes) {
        // Narrowing each UTF-16 unit to a char loses data, which is harmless here because the text
        // only labels a failure.
        SCOPED_TRACE(testing::PrintToString(std::string(path.begin(), path.end())));
        EXPECT_FALSE(MapPath(path).has_value());
    }
}

// A plain TEST, so no fixture sets a root first. Without one, reading a setting gives the caller's
// fallback and writing one fails, since there is no directory to hold the file.
TEST(KernelDeviceRootUnset, NothingMapsBeforeSetRoot) {
    EXPECT_TRUE(handset::device::Root().empty());
    EXPECT_FALSE(MapPath(u"\\x").has_value());
    EXPECT_EQ(handset::device::Setting("own_number", "none"), "none");
    EXPECT_FALSE(handset::device::SetSetting("own_number", "1"));
}

// The two variables lead to different tails: XDG_DATA_HOME is followed by vantorel/device at once,
// HOME by .local/share first. The relative value and the unset variable must both end at the HOME
// path.
TEST(KernelDeviceRootDefault, FollowsXdgDataHomeThenHome) {
    setenv("XDG_DATA_HOME", "/data/here", 1);
    EXPECT_EQ(handset::device::DefaultRoot(), fs::path("/data/here/vantorel/device"));
    setenv("XDG_DATA_HOME", "relative", 1); // ignored, as XDG asks
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(handset::device::DefaultRoot(),
              fs::path("/home/someone/.local/share/vantorel/device"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(handset::device::DefaultRoot(),
              fs::path("/home/someone/.local/share/vantorel/device"));
}

// A line is split at its first "=", so "Demo=Net" survives as a value. Setting a key again
// replaces its line where it stands, which is why own_number still comes first in the text
// compared below.
TEST_F(KernelDeviceRoot, SettingsKeepKeyValueLines) {
    using handset::device::SetSetting;
    using handset::device::Setting;
    EXPECT_EQ(Setting("own_number", "+10000"), "+10000");
    ASSERT_TRUE(SetSetting("own_number", "+15550100"));
    ASSERT_TRUE(SetSetting("operator", "Demo=Net"));
    ASSERT_TRUE(SetSetting("own_number", "+15550199"));
    ASSERT_TRUE(SetSetting("empty", ""));
    EXPECT_EQ(Setting("own_number", ""), "+15550199");
    EXPECT_EQ(Setting("operator", ""), "Demo=Net");
    // A key stored with an empty value counts as set, so the fallback is not used.
    EXPECT_EQ(Setting("empty", "fallback"), "");
    // "own" begins the stored key own_number; keys must match whole.
    EXPECT_EQ(Setting("own", "fallback"), "fallback");

    std::ifstream in(root_ / "settings.ini");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "own_number=+15550199\noperator=Demo=Net\nempty=\n");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root_)) {
        ++files;
    }
    EXPECT_EQ(files, 3); // fs/, run/, settings.ini: no temporary left behind
    EXPECT_EQ(ModeOf(root_ / "settings.ini"), 0600u);
}

// The carriage return of a CRLF line is not part of the value. A line without "=" sets nothing,
// and one with nothing before it cannot be read back under the empty key.
TEST_F(KernelDeviceRoot, SettingsReadHandWrittenFiles) {
    std::ofstream(root_ / "settings.ini") << "# comment\r\nown_number=+1555\r\n=orphan\nbare\n";
    EXPECT_EQ(handset::device::Setting("own_number", ""), "+1555");
    EXPECT_EQ(handset::device::Setting("bare", "none"), "none");
    EXPECT_EQ(handset::device::Setting("", "none"), "none");
}

// A file changed by another writer after a setting was read is read again: rewritten in
// place, or replaced by another file.
TEST_F(KernelDeviceRoot, SettingsFollowTheFileWhenAnotherWriterChangesIt) {
    const fs::path file = root_ / "settings.ini";
    // The first writer keeps the inode and changes the content; the second puts a new inode under
    // the same name. Each writes 17 bytes and then 21, with a read in between so that a remembered
    // value would be out of date.
    const std::function<void(const std::string&)> writers[] = {
        [&](const std::string& text) { std::ofstream(file, std::ios::trunc) << text; },
        [&](const std::string& text) {
            std::ofstream(root_ / "other.ini") << text;
            fs::rename(root_ / "other.ini", file);
        },
    };
    for (const auto& write : writers) {
        write("own_number=+1555\n");
        EXPECT_EQ(handset::device::Setting("own_number", ""), "+1555");
        write("own_number=+15550199\n");
        EXPECT_EQ(handset::device::Setting("own_number", ""), "+15550199");
    }
}

// Settings are stored one per line, so a line break in a value would begin another setting:
// "+1\nsim=evil" would add sim. An "=" in a key would move the split, storing a=b as key a.
TEST_F(KernelDeviceRoot, ASettingCannotWriteAnother) {
    using handset::device::SetSetting;
    ASSERT_TRUE(SetSetting("own_number", "+1555"));
    EXPECT_FALSE(SetSetting("own_number", "+1\nsim=evil"));
    EXPECT_FALSE(SetSetting("own_number", "+1\revil"));
    // The length is given because a plain literal would end at the NUL and pass as the harmless
    // "+1".
    EXPECT_FALSE(SetSetting("own_number", std::string_view("+1\0x", 4)));
    EXPECT_FALSE(SetSetting("a=b", "c"));
    EXPECT_FALSE(SetSetting("a\nb", "c"));
    EXPECT_FALSE(SetSetting("", "c"));
    EXPECT_EQ(handset::device::Setting("own_number", ""), "+1555");
    EXPECT_EQ(handset::device::Setting("sim", "none"), "none");
}

// --- Nothing of the device reaches outside it ------------------------------------------

TEST_F(KernelDeviceRoot, ANewRootAndItsDirectoriesAreTheUsersAlone) {
    fs::path fresh = root_ / "new" / "device";
    std::string error;
    ASSERT_TRUE(handset::device::SetRoot(fresh, &error)) << error;
    EXPECT_EQ(ModeOf(fresh), 0700u);
    EXPECT_EQ(ModeOf(fresh / "fs"), 0700u);
    EXPECT_EQ(ModeOf(fresh / "run"), 0700u);
}

// SetRoot adds its own directories with mode 0700 but leaves the 0755 of a root that already holds
// someone's files; compare the new root above, which gets 0700 itself.
TEST_F(KernelDeviceRoot, AnExistingRootWithContentKeepsItsMode) {
    fs::path shared = root_ / "shared";
    fs::create_directories(shared);
    std::ofstream(shared / "notes.txt") << "x";
    ASSERT_EQ(chmod(shared.c_str(), 0755), 0);
    ASSERT_TRUE(handset::device::SetRoot(shared));
    EXPECT_EQ(ModeOf(shared), 0755u);
    EXPECT_EQ(ModeOf(shared / "fs"), 0700u);
}

// Were the link followed, SetRoot would tighten or fill a directory outside the device. The
// target's mode and emptiness are checked as well as the refusal, since a late refusal could
// already have changed it.
TEST_F(KernelDeviceRoot, ADirectoryOfTheRootThatIsALinkIsRefusedAndLeftAlone) {
    for (const char* name : {"run", "fs", "pending"}) {
        SCOPED_TRACE(name);
        fs::path outside = root_ / (std::string("outside-") + name);
        fs::create_directories(outside);
        ASSERT_EQ(chmod(outside.c_str(), 0755), 0);
        fs::path device = root_ / (std::string("device-") + name);
        fs::create_directories(device);
        fs::create_directory_symlink(outside, device / name);
        std::string error;
        EXPECT_FALSE(handset::device::SetRoot(device, &error));
        EXPECT_NE(error.find("is a link"), std::string::npos) << error;
        EXPECT_EQ(ModeOf(outside), 0755u); // a shared directory keeps its mode
        EXPECT_TRUE(fs::is_empty(outside));
        EXPECT_EQ(handset::device::Root(), root_);
    }
}

struct LinkCase {
    const char* name;
    const char* link;   // made at fs/<link>
    std::string target; // "@" stands for the test's own root, outside fs/
    const char* path;   // the handset path mapped
    const char* mapped; // relative to fs/, or null when refused
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

class KernelDeviceRootLinks : public TempDeviceTest,
                              public ::testing::WithParamInterface<LinkCase> {};

TEST_P(KernelDeviceRootLinks, AreFollowedOnlyWhileTheyStayInsideFs) {
    const LinkCase& c = GetParam();
    fs::path files = root_ / "fs";
    fs::create_directories(files / "data" / "deep");
    fs::path link = files / c.link;
    // A link such as a/list needs its parent directory first; for a link directly in fs/ this is
    // fs/ itself.
    fs::create_directories(link.parent_path());
    std::string target = c.target;
    if (target.rfind("@", 0) == 0) {
        target = root_.string() + target.substr(1);
    }
    fs::create_symlink(target, link);
    // Widens char by char, which is right only for ASCII; the paths in the table are all ASCII.
    std::optional<fs::path> mapped = MapPath(std::u16string(c.path, c.path + strlen(c.path)));
    if (c.mapped == nullptr) {
        EXPECT_FALSE(mapped.has_value()) << *mapped;
        // The reason is passed in errno: EACCES for a link that leaves fs/, as against ELOOP for
        // links that go round.
        EXPECT_EQ(errno, EACCES);
    } else {
        ASSERT_TRUE(mapped.has_value());
        EXPECT_EQ(*mapped, files / c.mapped);
    }
}

// A relative target is resolved from the link's own directory: a/list to ../data/list gives
// fs/data/list, while p/maillist.dat to ../../outside.dat climbs to the root and is refused.
// Targets need not exist, and a dangling one outside is refused too, because creating the file
// would follow it. The device's own root counts as outside, which keeps store.db and run/ out of
// reach of handset paths.
INSTANTIATE_TEST_SUITE_P(
    Kernel, KernelDeviceRootLinks,
    ::testing::Values(
        LinkCase{"RelativeInside", "a/list", "../data/list", "\\a\\list", "data/list"},
        LinkCase{"DirectoryInside", "dir", "data/deep", "\\dir\\x.dat", "data/deep/x.dat"},
        LinkCase{"AbsoluteInside", "abs", "@/fs/data", "\\abs\\x", "data/x"},
        LinkCase{"UpAndDownInside", "a/b", "../data/deep/../../data/x", "\\a\\b", "data/x"},
        LinkCase{"RelativeOutside", "p/maillist.dat", "../../outside.dat", "\\p\\maillist.dat",
                 nullptr},
        LinkCase{"AbsoluteOutside", "p/maillist.dat", "/etc/passwd", "\\p\\maillist.dat", nullptr},
        LinkCase{"DanglingOutside", "p/maillist.dat", "@/planted/new.dat", "\\p\\maillist.dat",
                 nullptr},
        LinkCase{"DirectoryOutside", "p", "@/run", "\\p\\control.sock", nullptr},
        LinkCase{"ToTheRootItself", "p", "@", "\\p\\store.db", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// By default the last link is followed and, leading outside, refused. With LastLink::Keep the path
// of the link itself comes back, so a caller can act on the link without touching its target.
TEST_F(KernelDeviceRoot, ALastLinkIsKeptForCallsThatWorkOnTheLinkItself) {
    fs::create_symlink("/etc/passwd", root_ / "fs" / "planted");
    EXPECT_FALSE(MapPath(u"\\planted").has_value());
    std::optional<fs::path> mapped = MapPath(u"\\planted", handset::device::LastLink::Keep);
    ASSERT_TRUE(mapped.has_value());
    EXPECT_EQ(*mapped, root_ / "fs" / "planted");
}

// a leads to b and b back to a, so resolving must give up instead of running for ever.
TEST_F(KernelDeviceRoot, ALinkLoopMapsToNothing) {
    fs::create_symlink("b", root_ / "fs" / "a");
    fs::create_symlink("a", root_ / "fs" / "b");
    EXPECT_FALSE(MapPath(u"\\a\\x").has_value());
    EXPECT_EQ(errno, ELOOP);
}

// A missing file is created empty with mode 0600, ready for SQLite, which takes an empty file as a
// new database. Anything already there must be a regular file, and a link is refused whatever it
// points to.
TEST_F(KernelDeviceRoot, ADatabaseFileIsMadeForTheUserAloneAndNeverThroughALink) {
    using handset::device::DeviceDatabaseFile;
    std::string error;
    std::optional<fs::path> made = DeviceDatabaseFile(root_, "store.db", &error);
    ASSERT_TRUE(made.has_value()) << error;
    EXPECT_EQ(*made, root_ / "store.db");
    EXPECT_EQ(ModeOf(*made), 0600u);
    EXPECT_EQ(fs::file_size(*made), 0u);

    // An existing file is taken as it is.
    std::ofstream(root_ / "sim.db") << "data";
    ASSERT_EQ(chmod((root_ / "sim.db").c_str(), 0640), 0);
    ASSERT_TRUE(DeviceDatabaseFile(root_, "sim.db", &error).has_value()) << error;
    EXPECT_EQ(ModeOf(root_ / "sim.db"), 0640u);

    fs::path outside = root_ / "elsewhere.db";
    std::ofstream(outside) << "someone else's";
    fs::create_symlink(outside, root_ / "contacts.db");
    EXPECT_FALSE(DeviceDatabaseFile(root_, "contacts.db", &error).has_value());
    EXPECT_NE(error.find("contacts.db is a link"), std::string::npos) << error;
    // Opening with creation through this link would make nowhere.db, so its absence afterwards
    // shows that the link was not followed.
    fs::create_symlink(root_ / "nowhere.db", root_ / "dangling.db");
    EXPECT_FALSE(DeviceDatabaseFile(root_, "dangling.db", &error).has_value());
    EXPECT_FALSE(fs::exists(root_ / "nowhere.db"));
    fs::create_directory(root_ / "folder.db");
    EXPECT_FALSE(DeviceDatabaseFile(root_, "folder.db", &error).has_value());
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

} // namespace
