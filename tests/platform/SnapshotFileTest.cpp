// Writing the snapshot file on a real file system: a Cyrillic path, permissions, and failures
// (read-only folder, full disk, a folder of that name) that must leave an earlier file intact
// and be told with the system's text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "core/ConnectionMonitor.h"
#include "core/HostCache.h"
#include "core/Settings.h"
#include "fakes/FakeView.h"
#include "platform/linux/LinuxPlatform.h"

namespace tarvex::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Leftovers of a write: anything in `folder` but the names given.
std::vector<std::string> Leftovers(const fs::path& folder, const std::set<std::string>& keep) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!keep.contains(entry.path().filename().string())) {
            out.push_back(entry.path().filename().string());
        }
    }
    return out;
}

// The export through the monitor with the real platform: the status line it leaves.
std::string SnapshotStatus(const std::string& path) {
    LinuxPlatform platform;
    FakeView view;
    SettingsRecord settings{};
    DefaultSettings(settings);
    HostCache cache;
    ConnectionMonitor monitor(platform, view, settings, cache);
    monitor.RebuildConnectionList();
    view.snapshotPath = path;
    monitor.SaveSnapshot();
    return view.status[1];
}

class SnapshotFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarvex-snapshot-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs `body` in a child with a mount namespace of its own, where it may mount freely;
    // the child's answer is "" when all went as expected, else what went wrong. nullopt when
    // no mount namespace can be had here.
    std::optional<std::string> InMountNamespace(const std::function<std::string()>& body) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return "pipe: " + std::string(std::strerror(errno));
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            std::string answer = "\x01";  // no namespace
            if (::unshare(CLONE_NEWNS) == 0 &&
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
                answer = body();
            }
            [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], answer.data(), answer.size());
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        std::string answer;
        char buffer[512];
        ssize_t got;
        while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, got);
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (answer == "\x01") return std::nullopt;
        return answer;
    }

    fs::path root_;
};

TEST_F(SnapshotFileTest, CyrillicPathIsWrittenAsChosen) {
    const fs::path folder = root_ / "Снимки за день";
    fs::create_directory(folder);
    const std::string file = (folder / "подключения.txt").string();
    const std::string status = SnapshotStatus(file);
    EXPECT_EQ(status.rfind("Wrote ", 0), 0u) << status;
    EXPECT_NE(status.find(file), std::string::npos) << status;
    const std::string written = ReadAll(file);
    // Line 1 is the path in code page 1251: "Снимки за день" and "подключения".
    EXPECT_NE(written.find("\xD1\xED\xE8\xEC\xEA\xE8 \xE7\xE0 \xE4\xE5\xED\xFC/"
                           "\xEF\xEE\xE4\xEA\xEB\xFE\xF7\xE5\xED\xE8\xFF.txt\n"),
              std::string::npos);
    EXPECT_EQ(written.rfind(root_.string(), 0), 0u);
    EXPECT_EQ(Leftovers(folder, {"подключения.txt"}), std::vector<std::string>{});
}

TEST_F(SnapshotFileTest, ReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
    const fs::path kept = root_ / "kept.txt";
    WriteText(kept, "old");
    ::chmod(kept.c_str(), 0640);
    LinuxPlatform platform;
    const std::string data = "new";
    ASSERT_EQ(platform.ReplaceFile(kept.string(), std::as_bytes(std::span(data))), 0);
    EXPECT_EQ(ReadAll(kept), "new");
    struct stat info {};
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const mode_t old = ::umask(022);
    const fs::path fresh = root_ / "fresh.txt";
    ASSERT_EQ(platform.ReplaceFile(fresh.string(), std::as_bytes(std::span(data))), 0);
    ::umask(old);
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(SnapshotFileTest, FolderOfThatNameIsReportedAndStays) {
    const fs::path taken = root_ / "taken.txt";
    fs::create_directory(taken);
    const std::string status = SnapshotStatus(taken.string());
    EXPECT_EQ(status, "Снимок не записан в " + taken.string() + ": " + std::strerror(EISDIR));
    EXPECT_TRUE(fs::is_directory(taken));
    EXPECT_EQ(Leftovers(root_, {"taken.txt"}), std::vector<std::string>{});
}

// Root ignores mode bits, so the folder is a read-only mount of its own.
TEST_F(SnapshotFileTest, ReadOnlyFolderLeavesTheEarlierFileIntact) {
    const fs::path folder = root_ / "ro";
    fs::create_directory(folder);
    const fs::path file = folder / "snap.txt";
    const auto answer = InMountNamespace([&]() -> std::string {
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) return "mount tmpfs";
        WriteText(file, "earlier snapshot");
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            return "remount read-only: " + std::string(std::strerror(errno));
        }
        const std::string status = SnapshotStatus(file.string());
        const std::string expected =
            "Снимок не записан в " + file.string() + ": " + std::strerror(EROFS);
        if (status != expected) return "status: " + status;
        if (ReadAll(file) != "earlier snapshot") return "the earlier file changed";
        return "";
    });
    if (!answer) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*answer, "");
}

TEST_F(SnapshotFileTest, FullDiskLeavesTheEarlierFileIntactAndNoTemporaryFile) {
    const fs::path folder = root_ / "full";
    fs::create_directory(folder);
    const fs::path file = folder / "snap.txt";
    const auto answer = InMountNamespace([&]() -> std::string {
        // Room for a little more than one page of data.
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k") != 0) return "mount tmpfs";
        WriteText(file, "earlier snapshot");
        {
            // Fill what is left.
            std::ofstream filler(folder / "filler", std::ios::binary);
            const std::string block(1024, 'x');
            for (int i = 0; i < 64 && filler.good(); ++i) filler << block << std::flush;
        }
        const std::string status = SnapshotStatus(file.string());
        const std::string expected =
            "Снимок не записан в " + file.string() + ": " + std::strerror(ENOSPC);
        if (status != expected) return "status: " + status;
        if (ReadAll(file) != "earlier snapshot") return "the earlier file changed";
        if (!Leftovers(folder, {"snap.txt", "filler"}).empty()) return "a temporary file is left";
        return "";
    });
    if (!answer) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*answer, "");
}

}  // namespace
}  // namespace tarvex::test
