// A file written by a process that may run as root, against real links, folders and files of
// another user (`nobody`) that the test makes (needs root to give them away).
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/linux/OwnFile.h"

namespace tarvex {

// Names are indexed by the enum value, so their order must follow OwnFileRefusal's enumerators,
// and the value must be one of the seven named here.
void PrintTo(OwnFileRefusal refusal, std::ostream* out) {
    constexpr const char* kNames[] = {"None",         "LinkOnTheWay", "FolderOthersOwn",
                                      "FolderOpen",   "FileIsLink",   "FileNotRegular",
                                      "FileOthersOwn"};
    *out << kNames[static_cast<int>(refusal)];
}

// gtest finds these overloads by argument-dependent lookup in namespace tarvex and uses them to
// print outcomes in failure messages.
void PrintTo(const OwnFileOutcome& outcome, std::ostream* out) {
    PrintTo(outcome.refusal, out);
    *out << ", errno " << outcome.error;
}

namespace test {
namespace {

namespace fs = std::filesystem;

// The same text is written in every test and then compared byte for byte with the file where it
// should land.
constexpr std::string_view kMetrics = "tarvex_connections 3\n";

// A file that cannot be opened yields an empty string.
std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry under `root`, links not followed: kind, owner, mode and contents or target.
std::map<std::string, std::string> Tree(const fs::path& root) {
    // A snapshot taken before and after a write: any difference in owner, mode bits, file contents
    // or link target shows as a changed map value. Directories contribute owner and mode only, and
    // links to folders are not descended into.
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::string what = std::to_string(info.st_uid) + " " + std::to_string(info.st_mode) + " ";
        if (S_ISLNK(info.st_mode)) {
            what += "-> " + fs::read_symlink(entry.path()).string();
        } else if (S_ISREG(info.st_mode)) {
            what += Contents(entry.path());
        }
        // Keys are relative to the root, so a case's landsAt such as "own/tarvex.prom" names the
        // same entry.
        tree[fs::relative(entry.path(), root).string()] = what;
    }
    return tree;
}

// A folder of the test's own (root's, 0700) under /tmp, removed afterwards; `nobody` for the
// other user.
class OwnFileTest : public ::testing::Test {
  protected:
    // Skips unless running as root with a nobody account, since giving files away takes lchown;
    // root_ stays empty on a skip, so TearDown removes nothing.
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
        const passwd* other = ::getpwnam("nobody");
        if (!other) GTEST_SKIP() << "no user nobody";
        nobody_ = other->pw_uid;
        char pattern[] = "/tmp/tarvex-ownfile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        if (!root_.empty()) fs::remove_all(root_);
    }

  public:
    // chmod runs after creation because create_directory applies the umask; this way modes such as
    // 01777 with the sticky bit are set exactly.
    fs::path Folder(const std::string& name, mode_t mode, bool theirs = false) const {
        const fs::path folder = root_ / name;
        fs::create_directory(folder);
        ::chmod(folder.c_str(), mode);
        if (theirs) GiveAway(folder);
        return folder;
    }
    // The temporary stream writes and closes at the end of its statement, before chmod sets the
    // exact mode; an existing file is truncated.
    fs::path File(const fs::path& file, const std::string& text, mode_t mode,
                  bool theirs = false) const {
        std::ofstream(file, std::ios::binary) << text;
        ::chmod(file.c_str(), mode);
        if (theirs) GiveAway(file);
        return file;
    }
    // lchown changes the owner of the link itself, not of its target.
    fs::path Link(const fs::path& link, const fs::path& target, bool theirs) const {
        fs::create_symlink(target, link);
        if (theirs) GiveAway(link);
        return link;
    }
    void GiveAway(const fs::path& path) const {
        // A group of -1 leaves the group unchanged; a failed ASSERT returns only from this helper,
        // so the test itself runs on.
        ASSERT_EQ(::lchown(path.c_str(), nobody_, static_cast<gid_t>(-1)), 0) << path;
    }
    // A file only root may read, that no write of the test may touch.
    fs::path Secret() const { return File(root_ / "secret", "root only\n", 0600); }

    fs::path root_;
    uid_t nobody_ = 0;
};

// A null landsAt means the case expects a refusal and no change at all under the folder.
struct Case {
    const char* name;
    // Makes the scene under the test's folder; the path to write.
    std::function<fs::path(const OwnFileTest&)> scene;
    OwnFileRefusal refusal;
    // Where the text lands when written (relative to the test's folder), and the mode it has.
    const char* landsAt = nullptr;
    std::optional<mode_t> mode = std::nullopt;
};

TEST_F(OwnFileTest, RefusalsChangeNothingAndWritesLandOnlyWhereSafe) {
    // umask can only be read by setting it, so it is set and restored at once; a newly created
    // file then gets 0666 & ~mask, e.g. 0644 under umask 022.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const Case cases[] = {
        {"another user's link in a sticky folder open to all, to a root-only file",
         [](const OwnFileTest& t) {
             // The root-only secret is the target, so a write that followed the link would
             // overwrite a file the link's owner could not read.
             return t.Link(t.Folder("shared", 01777) / "tarvex.prom", t.Secret(), true);
         },
         OwnFileRefusal::FileIsLink},
        {"a dangling link of another user",
         [](const OwnFileTest& t) {
             // The target does not exist; a write that followed the link would create
             // made-by-link, which the snapshot would show.
             return t.Link(t.Folder("shared", 01777) / "tarvex.prom", t.root_ / "made-by-link",
                           true);
         },
         OwnFileRefusal::FileIsLink},
        {"our own link in our own folder",
         [](const OwnFileTest& t) {
             return t.Link(t.Folder("own", 0755) / "tarvex.prom", t.Secret(), false);
         },
         OwnFileRefusal::FileIsLink},
        {"a file of another user in a sticky folder",
         [](const OwnFileTest& t) {
             return t.File(t.Folder("shared", 01777) / "tarvex.prom", "theirs\n", 0644, true);
         },
         OwnFileRefusal::FileOthersOwn},
        {"a file of another user in our folder",
         [](const OwnFileTest& t) {
             return t.File(t.Folder("own", 0755) / "tarvex.prom", "theirs\n", 0644, true);
         },
         OwnFileRefusal::FileOthersOwn},
        {"a folder open to all, not sticky",
         [](const OwnFileTest& t) { return t.Folder("open", 0777) / "tarvex.prom"; },
         OwnFileRefusal::FolderOpen},
        {"a folder open to all, not sticky, with our file in it",
         [](const OwnFileTest& t) {
             return t.File(t.Folder("open", 0777) / "tarvex.prom", "ours\n", 0644);
         },
         OwnFileRefusal::FolderOpen},
        {"a folder its group can write, not sticky",
         [](const OwnFileTest& t) { return t.Folder("group", 0775) / "tarvex.prom"; },
         OwnFileRefusal::FolderOpen},
        {"a folder of another user",
         [](const OwnFileTest& t) { return t.Folder("theirs", 0755, true) / "tarvex.prom"; },
         OwnFileRefusal::FolderOthersOwn},
        {"another user's link to our folder, in a sticky folder open to all",
         [](const OwnFileTest& t) {
             // The folder at the end is ours, but the way to it passes through nobody's link, so
             // the refusal is about the path and not the folder.
             const fs::path way =
                 t.Link(t.Folder("shared", 01777) / "way", t.Folder("own", 0755), true);
             return way / "tarvex.prom";
         },
         OwnFileRefusal::LinkOnTheWay},
        {"a folder where the file should be",
         [](const OwnFileTest& t) { return t.Folder("tarvex.prom", 0755); },
         OwnFileRefusal::FileNotRegular},
        {"our folder, no file yet",
         [](const OwnFileTest& t) { return t.Folder("own", 0755) / "tarvex.prom"; },
         OwnFileRefusal::None, "own/tarvex.prom", 0666 & ~mask},
        {"our folder, our file: its mode is kept",
         [](const OwnFileTest& t) {
             return t.File(t.Folder("own", 0755) / "tarvex.prom", "old\n", 0640);
         },
         OwnFileRefusal::None, "own/tarvex.prom", 0640},
        {"a sticky folder open to all, no file yet",
         [](const OwnFileTest& t) { return t.Folder("shared", 01777) / "tarvex.prom"; },
         OwnFileRefusal::None, "shared/tarvex.prom", 0666 & ~mask},
        {"a sticky folder open to all, our file",
         [](const OwnFileTest& t) {
             return t.File(t.Folder("shared", 01777) / "tarvex.prom", "old\n", 0644);
         },
         OwnFileRefusal::None, "shared/tarvex.prom", 0644},
        {"our link to our folder, in our folder",
         [](const OwnFileTest& t) {
             // The relative target ../own resolves from links/ to own/, which is created only on
             // the next line, so the link dangles until then.
             const fs::path way = t.Link(t.Folder("links", 0755) / "way", "../own", false);
             t.Folder("own", 0755);
             return way / "tarvex.prom";
         },
         OwnFileRefusal::None, "own/tarvex.prom", 0666 & ~mask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything under the root is removed between cases so each scene starts from an empty
        // folder; the root itself stays.
        for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
        const fs::path path = c.scene(*this);
        // The snapshot is taken after the scene is built and before the write, so only the write's
        // own effects can differ.
        std::map<std::string, std::string> expected = Tree(root_);

        const OwnFileOutcome outcome =
            ReplaceOwnFile(path.string(), std::as_bytes(std::span(kMetrics)));

        EXPECT_EQ(outcome.refusal, c.refusal);
        if (!c.landsAt) {
            EXPECT_FALSE(outcome.Written());
            EXPECT_EQ(Tree(root_), expected) << "a refused write changed something";
            continue;
        }
        EXPECT_TRUE(outcome.Written()) << std::strerror(outcome.error);
        // The landed file is owned by the effective user, and its mode value includes the
        // regular-file type bit, e.g. S_IFREG | 0644 is 33188.
        expected[c.landsAt] = std::to_string(::geteuid()) + " " +
                              std::to_string(S_IFREG | *c.mode) + " " + std::string(kMetrics);
        // Comparing the whole tree catches changes to any other entry and any temporary file left
        // beside the target.
        EXPECT_EQ(Tree(root_), expected)
            << "more than the file changed, or a temporary file stayed";
    }
}

TEST_F(OwnFileTest, ARelativePathIsTakenFromTheWorkingFolder) {
    const fs::path folder = Folder("own", 0755);
    const fs::path before = fs::current_path();
    // The working folder is restored before the checks, so it is back in place before TearDown
    // removes the folder.
    fs::current_path(folder);
    const OwnFileOutcome outcome =
        ReplaceOwnFile("tarvex.prom", std::as_bytes(std::span(kMetrics)));
    fs::current_path(before);
    EXPECT_TRUE(outcome.Written()) << std::strerror(outcome.error);
    EXPECT_EQ(Contents(folder / "tarvex.prom"), kMetrics);
}

TEST_F(OwnFileTest, AMissingFolderIsAnErrorWithItsErrno) {
    const OwnFileOutcome outcome = ReplaceOwnFile((root_ / "missing" / "tarvex.prom").string(),
                                                  std::as_bytes(std::span(kMetrics)));
    // A missing folder is no refusal: the outcome is None with errno ENOENT.
    EXPECT_EQ(outcome, (OwnFileOutcome{OwnFileRefusal::None, ENOENT}));
}

}  // namespace
}  // namespace test
}  // namespace tarvex
