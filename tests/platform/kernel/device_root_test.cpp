#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "temp_device.h"

namespace {

namespace fs = std::filesystem;
using handset::device::MapPath;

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
    fs::permissions(other / "run", fs::perms::all);
    ASSERT_TRUE(handset::device::SetRoot(other));
    EXPECT_EQ(fs::status(other / "run").permissions(), fs::perms::owner_all);
    EXPECT_EQ(handset::device::Root(), other);
}

TEST_F(KernelDeviceRoot, SetRootFailsWhereNoDirectoryCanBeMadeAndKeepsTheDevice) {
    std::ofstream(root_ / "plain-file") << "x";
    EXPECT_FALSE(handset::device::SetRoot(root_ / "plain-file"));
    EXPECT_EQ(handset::device::Root(), root_);
}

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
        EXPECT_EQ(*mapped, c.host.empty() ? root_ / "fs" : root_ / "fs" / c.host);
    }
}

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
        SCOPED_TRACE(testing::PrintToString(std::string(path.begin(), path.end())));
        EXPECT_FALSE(MapPath(path).has_value());
    }
}

TEST(KernelDeviceRootUnset, NothingMapsBeforeSetRoot) {
    EXPECT_TRUE(handset::device::Root().empty());
    EXPECT_FALSE(MapPath(u"\\x").has_value());
    EXPECT_EQ(handset::device::Setting("own_number", "none"), "none");
    EXPECT_FALSE(handset::device::SetSetting("own_number", "1"));
}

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
    EXPECT_EQ(Setting("empty", "fallback"), "");
    EXPECT_EQ(Setting("own", "fallback"), "fallback");

    std::ifstream in(root_ / "settings.ini");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "own_number=+15550199\noperator=Demo=Net\nempty=\n");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root_)) {
        ++files;
    }
    EXPECT_EQ(files, 3); // fs/, run/, settings.ini: no temporary left behind
}

TEST_F(KernelDeviceRoot, SettingsReadHandWrittenFiles) {
    std::ofstream(root_ / "settings.ini") << "# comment\r\nown_number=+1555\r\n=orphan\nbare\n";
    EXPECT_EQ(handset::device::Setting("own_number", ""), "+1555");
    EXPECT_EQ(handset::device::Setting("bare", "none"), "none");
    EXPECT_EQ(handset::device::Setting("", "none"), "none");
}

TEST_F(KernelDeviceRoot, ASettingCannotWriteAnother) {
    using handset::device::SetSetting;
    ASSERT_TRUE(SetSetting("own_number", "+1555"));
    EXPECT_FALSE(SetSetting("own_number", "+1\nsim=evil"));
    EXPECT_FALSE(SetSetting("own_number", "+1\revil"));
    EXPECT_FALSE(SetSetting("own_number", std::string_view("+1\0x", 4)));
    EXPECT_FALSE(SetSetting("a=b", "c"));
    EXPECT_FALSE(SetSetting("a\nb", "c"));
    EXPECT_FALSE(SetSetting("", "c"));
    EXPECT_EQ(handset::device::Setting("own_number", ""), "+1555");
    EXPECT_EQ(handset::device::Setting("sim", "none"), "none");
}

} // namespace
