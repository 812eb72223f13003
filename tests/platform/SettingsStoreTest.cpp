// The settings value as a file under the user's configuration folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
        // mkdtemp fills in the six X characters in place, so root_ takes the name of the folder it
        // created.
        char pattern[] = "/tmp/tarvex-config-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Both variables are saved because a test below overwrites HOME and XDG_CONFIG_HOME.
        Save("HOME", home_);
        Save("XDG_CONFIG_HOME", xdg_);
    }
    void TearDown() override {
        Restore("HOME", home_);
        Restore("XDG_CONFIG_HOME", xdg_);
        fs::remove_all(root_);
    }

    // Sets the platform's configuration base to root_, so every value file lands inside the test
    // folder rather than under HOME.
    LinuxPlatform Platform() {
        LinuxPlatformOptions options;
        options.configHome = root_;
        return LinuxPlatform(options);
    }
    fs::path Folder() const { return fs::path(root_) / "Quillon" / "Tarvex"; }
    fs::path File() const { return Folder() / "нАСТРОЙК"; }
    // Stores size bytes of 'x' directly, bypassing the platform and truncating any earlier file;
    // size 0 leaves an empty file.
    void Put(std::size_t size) {
        fs::create_directories(Folder());
        std::ofstream(File(), std::ios::binary) << std::string(size, 'x');
    }
    // Names come in directory order, so only a comparison with a single expected name does not
    // depend on that order.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::string root_;

  private:
    // An unset variable leaves the slot empty, which Restore turns back into unsetenv.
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

// A 248-byte record whose byte i is seed + i, so seed 1 starts 1, 2, 3 and seed 77 starts 77, 78,
// 79; different seeds give different contents.
std::vector<std::byte> Record(unsigned char seed) {
    std::vector<std::byte> bytes(248);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::byte(seed + i);
    return bytes;
}

// Asking for the size of an absent value returns nullopt, yet the call has created the value's
// folder.
TEST_F(SettingsStore, MissingValueIsNulloptAndTheFolderIsCreated) {
    auto platform = Platform();
    EXPECT_EQ(platform.SettingsValueSize(), std::nullopt);
    EXPECT_TRUE(fs::is_directory(Folder()));
    EXPECT_EQ(platform.SettingsFilePath(), File().string());
}

// Each pass writes, checks the size and the bytes, and finds the value file alone in its folder,
// so neither the first write nor the replacing one leaves a temporary file behind.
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

// Put overwrites the file before each case; the size is reported for any length, and 0 is not the
// nullopt of a missing file, but a read into 248 bytes succeeds only for exactly 248.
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
    // With a directory where the file belongs, the write reports EISDIR, the directory stays the
    // only entry, and the value counts as absent for both size and read.
    EXPECT_EQ(platform.WriteSettingsValue(Record(3)).error, EISDIR);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"нАСТРОЙК"});
    EXPECT_EQ(platform.SettingsValueSize(), std::nullopt);
    std::vector<std::byte> out(248);
    EXPECT_FALSE(platform.ReadSettingsValue(out));

    // A file where the folder should be: nothing can be stored or found.
    fs::remove_all(fs::path(root_) / "Quillon");
    // A regular file at the first folder level blocks creating the folder, so the write fails and
    // no size is found.
    std::ofstream(fs::path(root_) / "Quillon") << "x";
    EXPECT_FALSE(platform.WriteSettingsValue(Record(3)));
    EXPECT_EQ(platform.SettingsValueSize(), std::nullopt);
}

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reinterprets the bytes as chars so a record compares with what Contents reads from a file.
std::string AsText(const std::vector<std::byte>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::string> SortedEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Dotfiles kept in a repository: the settings file is a symbolic link into it. A save
// replaced the link with a regular file and the repository's copy went stale.
TEST_F(SettingsStore, SaveWritesThroughASymbolicLinkAndKeepsIt) {
    const fs::path dotfiles = fs::path(root_) / "dotfiles";
    struct Case {
        const char* what;
        fs::path linkTarget;  // what the link says
        fs::path written;     // where the record must land
        bool chained;         // link -> second link -> file
    };
    // The relative target is resolved from the link's folder, two levels below root_, so two steps
    // up reach root_ and then dotfiles/tarvex. The dangling target does not exist yet and the
    // write must create it. The chained link reaches dotfiles/link, whose relative target tarvex
    // means dotfiles/tarvex.
    const Case cases[] = {
        {"relative link", "../../dotfiles/tarvex", dotfiles / "tarvex", false},
        {"absolute link", dotfiles / "tarvex", dotfiles / "tarvex", false},
        {"dangling link", dotfiles / "new", dotfiles / "new", false},
        {"link to a link", dotfiles / "link", dotfiles / "tarvex", true},
    };
    auto platform = Platform();
    for (const Case& c : cases) {
        // Each case starts from a fresh folder and dotfiles, with dotfiles/tarvex holding "old",
        // so one case's link or written file cannot carry into the next.
        fs::remove_all(Folder());
        fs::remove_all(dotfiles);
        fs::create_directories(Folder());
        fs::create_directories(dotfiles);
        std::ofstream(dotfiles / "tarvex") << "old";
        if (c.chained) fs::create_symlink("tarvex", dotfiles / "link");
        fs::create_symlink(c.linkTarget, File());

        ASSERT_TRUE(platform.WriteSettingsValue(Record(9))) << c.what;
        EXPECT_TRUE(fs::is_symlink(File())) << c.what;
        // The link itself must survive with its text unchanged instead of being replaced by a
        // regular file.
        EXPECT_EQ(fs::read_symlink(File()), c.linkTarget) << c.what;
        EXPECT_EQ(Contents(c.written), AsText(Record(9))) << c.what;
        std::vector<std::byte> read(248);
        EXPECT_TRUE(platform.ReadSettingsValue(read)) << c.what;
        // No temporary file left in either folder.
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"нАСТРОЙК"}) << c.what;
        // No name these cases create contains a dot, so any dotted name would be a temporary file
        // the save left beside the target.
        for (const std::string& name : SortedEntries(dotfiles)) {
            EXPECT_EQ(name.find('.'), std::string::npos) << c.what << ": " << name;
        }
    }
}

// SIGKILL a few milliseconds after SIGTERM left "нАСТРОЙК.XXXXXX" files beside the record
// (27 of 40 runs), never removed. Only names a save makes, of regular files of this user, go.
TEST_F(SettingsStore, StaleTemporaryFilesOfKilledSavesAreRemoved) {
    const fs::path dotfiles = fs::path(root_) / "dotfiles";
    fs::create_directories(Folder());
    fs::create_directories(dotfiles);
    std::ofstream(dotfiles / "tarvex") << "kept";
    fs::create_symlink(dotfiles / "tarvex", File());
    // Stale names are the value's name, a dot and six letters or digits; each kept name breaks one
    // part: a three-letter suffix, an extra suffix, an underscore, five characters, or another
    // base name.
    const std::vector<std::string> stale = {"нАСТРОЙК.Ab12Cd", "нАСТРОЙК.zzzzzz"};
    const std::vector<std::string> kept = {"нАСТРОЙК.bak", "нАСТРОЙК.Ab12Cd.keep",
                                           "нАСТРОЙК.Ab_2Cd", "нАСТРОЙК.Ab12C", "other.Ab12Cd"};
    for (const auto& name : stale) std::ofstream(Folder() / name) << "x";
    for (const auto& name : kept) std::ofstream(Folder() / name) << "x";
    std::ofstream(dotfiles / "tarvex.Qw3rty") << "x";  // beside the link's target
    // A directory and a symbolic link with matching names are not regular files, so both stay.
    fs::create_directory(Folder() / "нАСТРОЙК.Dir123");
    fs::create_symlink(dotfiles / "tarvex", Folder() / "нАСТРОЙК.Lnk123");
    // chown to another owner works only as root, so that case is built and expected only then.
    const bool root = ::geteuid() == 0;
    if (root) {  // another user's file of that name is not ours to remove
        std::ofstream(Folder() / "нАСТРОЙК.Other1") << "x";
        ASSERT_EQ(::chown((Folder() / "нАСТРОЙК.Other1").c_str(), 65534, 65534), 0);
    }

    // Cleanup runs on a platform made for this call; the dotted file beside the link's target is
    // removed as well, while the target keeps its contents.
    Platform().RemoveStaleTemporaryFiles();

    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"нАСТРОЙК", "нАСТРОЙК.Dir123", "нАСТРОЙК.Lnk123"});
    if (root) expected.push_back("нАСТРОЙК.Other1");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedEntries(Folder()), expected);
    EXPECT_EQ(SortedEntries(dotfiles), std::vector<std::string>{"tarvex"});
    EXPECT_EQ(Contents(dotfiles / "tarvex"), "kept");
}

// HOME points at a path that need not exist; TearDown puts both variables back.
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
        // A default-constructed platform, built after each case sets the environment, takes its
        // path from it; an unset, empty or relative XDG_CONFIG_HOME falls back to HOME/.config.
        EXPECT_EQ(LinuxPlatform().SettingsFilePath(), c.expectedBase + "/Quillon/Tarvex/нАСТРОЙК")
            << (c.xdg ? c.xdg : "(unset)");
    }
}

}  // namespace
}  // namespace tarvex::test
