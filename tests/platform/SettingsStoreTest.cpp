// The settings value as a file under the user's configuration folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/LinuxPlatform.h"

namespace tarvex::test {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards, with HOME and XDG_CONFIG_HOME put back.
class SettingsStore : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarvex-config-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        Save("HOME", home_);
        Save("XDG_CONFIG_HOME", xdg_);
    }
    void TearDown() override {
        Restore("HOME", home_);
        Restore("XDG_CONFIG_HOME", xdg_);
        fs::remove_all(root_);
    }

    LinuxPlatform Platform() {
        LinuxPlatformOptions options;
        options.configHome = root_;
        return LinuxPlatform(options);
    }
    fs::path Folder() const { return fs::path(root_) / "Quillon" / "Tarvex"; }
    fs::path File() const { return Folder() / "нАСТРОЙК"; }
    void Put(std::size_t size) {
        fs::create_directories(Folder());
        std::ofstream(File(), std::ios::binary) << std::string(size, 'x');
    }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::string root_;

  private:
    static void Save(const char* name, std::optional<std::string>& slot) {
        if (const char* value = ::getenv(name)) slot = value;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot) {
        if (slot) {
            ::setenv(name, slot->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::optional<std::string> home_;
    std::optional<std::string> xdg_;
};

std::vector<std::byte> Record(unsigned char seed) {
    std::vector<std::byte> bytes(248);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::byte(seed + i);
    return bytes;
}

TEST_F(SettingsStore, MissingValueIsNulloptAndTheFolderIsCreated) {
    auto platform = Platform();
    EXPECT_EQ(platform.SettingsValueSize(), std::nullopt);
    EXPECT_TRUE(fs::is_directory(Folder()));
    EXPECT_EQ(platform.SettingsFilePath(), File().string());
}

TEST_F(SettingsStore, RoundTripLeavesOnlyTheValueFile) {
    auto platform = Platform();
    for (unsigned char seed : {1, 77}) {  // the second write replaces the first
        const auto written = Record(seed);
        ASSERT_TRUE(platform.WriteSettingsValue(written));
        EXPECT_EQ(platform.SettingsValueSize(), 248u);
        std::vector<std::byte> read(248);
        ASSERT_TRUE(platform.ReadSettingsValue(read));
        EXPECT_EQ(read, written);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"нАСТРОЙК"});
    }
}

TEST_F(SettingsStore, SizeIsTheFileSizeAndOnlyAnExactSizeReads) {
    auto platform = Platform();
    const struct {
        std::size_t stored;
        bool reads;
    } cases[] = {{247, false}, {248, true}, {249, false}, {0, false}};
    for (const auto& c : cases) {
        Put(c.stored);
        EXPECT_EQ(platform.SettingsValueSize(), c.stored);
        std::vector<std::byte> out(248);
        EXPECT_EQ(platform.ReadSettingsValue(out), c.reads) << c.stored;
    }
}

TEST_F(SettingsStore, FailedWritesReportFalseAndLeaveNoTemporaryFile) {
    auto platform = Platform();
    // A folder where the value should be: the rename cannot replace it.
    fs::create_directories(File());
    EXPECT_FALSE(platform.WriteSettingsValue(Record(3)));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"нАСТРОЙК"});
    EXPECT_EQ(platform.SettingsValueSize(), std::nullopt);
    std::vector<std::byte> out(248);
    EXPECT_FALSE(platform.ReadSettingsValue(out));

    // A file where the folder should be: nothing can be stored or found.
    fs::remove_all(fs::path(root_) / "Quillon");
    std::ofstream(fs::path(root_) / "Quillon") << "x";
    EXPECT_FALSE(platform.WriteSettingsValue(Record(3)));
    EXPECT_EQ(platform.SettingsValueSize(), std::nullopt);
}

TEST_F(SettingsStore, ConfigFolderComesFromTheEnvironment) {
    const std::string home = root_ + "/home";
    const struct {
        const char* xdg;  // nullptr: unset
        std::string expectedBase;
    } cases[] = {
        {"/srv/cfg", "/srv/cfg"},
        {nullptr, home + "/.config"},
        {"", home + "/.config"},
        {"relative/cfg", home + "/.config"},  // not absolute: ignored
    };
    ::setenv("HOME", home.c_str(), 1);
    for (const auto& c : cases) {
        if (c.xdg) {
            ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        EXPECT_EQ(LinuxPlatform().SettingsFilePath(), c.expectedBase + "/Quillon/Tarvex/нАСТРОЙК")
            << (c.xdg ? c.xdg : "(unset)");
    }
}

}  // namespace
}  // namespace tarvex::test
