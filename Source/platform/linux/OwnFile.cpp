// A file written by a process that may run as root: every step through directory descriptors.
#include "platform/linux/OwnFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string_view>
#include <vector>

#include "platform/linux/FileText.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex {
namespace {

// As the kernel's own limit on links in one lookup.
constexpr int kMaxLinks = 40;
constexpr int kTemporaryNameTries = 100;

struct Folder {
    UniqueFd fd;
    OwnFileOutcome outcome;
};

OwnFileOutcome Failed(int error) { return {OwnFileRefusal::None, error}; }
OwnFileOutcome Refused(OwnFileRefusal why) { return {why, 0}; }

bool OursOrRoot(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

// Whether no one but us and root can remove or replace an entry of `folder` owned by
// `entryOwner`: the folder is closed to others, or sticky and the entry ours.
bool EntryIsSteady(const struct stat& folder, uid_t entryOwner) {
    if (!OursOrRoot(folder.st_uid)) return false;
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    return (folder.st_mode & S_ISVTX) != 0 && OursOrRoot(entryOwner);
}

// Pushes the components of `path` so that the first is taken first.
void PushComponents(std::string_view path, std::vector<std::string>& pending) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) parts.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

// Opens `path` as a folder, one component at a time. A link is followed only when the folder
// holding it is steady for it: otherwise another user could point it anywhere meanwhile.
Folder OpenFolder(const std::string& path) {
    const auto start = [](bool absolute) {
        return UniqueFd(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    };
    UniqueFd current = start(!path.empty() && path.front() == '/');
    std::vector<std::string> pending;
    PushComponents(path, pending);
    int links = 0;
    while (current && !pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == ".") continue;
        UniqueFd next(::openat(current.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat entry {};
        if (!next || ::fstat(next.Get(), &entry) != 0) return {UniqueFd(), Failed(errno)};
        if (S_ISDIR(entry.st_mode)) {
            current = std::move(next);
            continue;
        }
        if (!S_ISLNK(entry.st_mode)) return {UniqueFd(), Failed(ENOTDIR)};
        struct stat holder {};
        if (::fstat(current.Get(), &holder) != 0) return {UniqueFd(), Failed(errno)};
        if (!EntryIsSteady(holder, entry.st_uid)) {
            return {UniqueFd(), Refused(OwnFileRefusal::LinkOnTheWay)};
        }
        if (++links > kMaxLinks) return {UniqueFd(), Failed(ELOOP)};
        char target[4096];
        const ssize_t length = ::readlinkat(next.Get(), "", target, sizeof target);
        if (length < 0) return {UniqueFd(), Failed(errno)};
        if (static_cast<std::size_t>(length) >= sizeof target) {
            return {UniqueFd(), Failed(ENAMETOOLONG)};
        }
        const std::string_view text(target, static_cast<std::size_t>(length));
        if (!text.empty() && text.front() == '/') current = start(true);
        PushComponents(text, pending);
    }
    if (!current) return {UniqueFd(), Failed(errno)};
    // A descriptor that can be synced, for the rename.
    UniqueFd folder(::openat(current.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return {UniqueFd(), Failed(errno)};
    return {std::move(folder), {}};
}

// Removes the temporary file unless the rename has taken it over.
class TemporaryEntry {
  public:
    TemporaryEntry(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    TemporaryEntry(const TemporaryEntry&) = delete;
    TemporaryEntry& operator=(const TemporaryEntry&) = delete;
    ~TemporaryEntry() {
        if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
    }
    const std::string& Name() const { return name_; }
    void Keep() { name_.clear(); }

  private:
    int folder_;
    std::string name_;
};

// "<name>.XXXXXX", created new: an entry of that name already there, link or not, is skipped.
UniqueFd CreateTemporary(int folder, const std::string& name, std::string& created) {
    static constexpr std::string_view kChars =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
    for (int i = 0; i < kTemporaryNameTries; ++i) {
        std::string candidate = name + '.';
        for (int k = 0; k < 6; ++k) candidate += kChars[pick(random)];
        UniqueFd fd(::openat(folder, candidate.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd) {
            created = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) return {};
    }
    errno = EEXIST;
    return {};
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OwnFileOutcome ReplaceOwnFile(const std::string& path, std::span<const std::byte> data) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return Failed(EISDIR);
    const std::string folderPath =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);

    Folder folder = OpenFolder(folderPath);
    if (!folder.fd) return folder.outcome;
    struct stat folderInfo {};
    if (::fstat(folder.fd.Get(), &folderInfo) != 0) return Failed(errno);
    if (!OursOrRoot(folderInfo.st_uid)) return Refused(OwnFileRefusal::FolderOthersOwn);
    if ((folderInfo.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (folderInfo.st_mode & S_ISVTX) == 0) {
        return Refused(OwnFileRefusal::FolderOpen);
    }

    struct stat fileInfo {};
    bool exists = true;
    if (::fstatat(folder.fd.Get(), name.c_str(), &fileInfo, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return Failed(errno);
        exists = false;
    }
    if (exists) {
        if (S_ISLNK(fileInfo.st_mode)) return Refused(OwnFileRefusal::FileIsLink);
        if (!S_ISREG(fileInfo.st_mode)) return Refused(OwnFileRefusal::FileNotRegular);
        if (fileInfo.st_uid != ::geteuid()) return Refused(OwnFileRefusal::FileOthersOwn);
    }

    std::string temporaryName;
    UniqueFd fd = CreateTemporary(folder.fd.Get(), name, temporaryName);
    if (!fd) return Failed(errno);
    TemporaryEntry temporary(folder.fd.Get(), temporaryName);
    const mode_t mode = exists ? (fileInfo.st_mode & 0777) : NewFileMode();
    if (::fchmod(fd.Get(), mode) != 0) return Failed(errno);
    if (const int error = WriteAll(fd.Get(), data)) return Failed(error);
    // A full disk may show only here, when the data reaches it.
    if (::fsync(fd.Get()) != 0 || !fd.Close()) return Failed(errno);
    // A name that was free when looked at and is taken now was taken by someone else: left
    // to the next write, which looks again.
    const unsigned flags = exists ? 0 : RENAME_NOREPLACE;
    int renamed = ::renameat2(folder.fd.Get(), temporary.Name().c_str(), folder.fd.Get(),
                              name.c_str(), flags);
    if (renamed != 0 && errno == EINVAL && flags != 0) {
        // A file system without RENAME_NOREPLACE.
        renamed =
            ::renameat(folder.fd.Get(), temporary.Name().c_str(), folder.fd.Get(), name.c_str());
    }
    if (renamed != 0) return Failed(errno);
    temporary.Keep();
    ::fsync(folder.fd.Get());
    return {};
}

}  // namespace tarvex
