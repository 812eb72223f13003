// The settings value as a file: <config home>/Quillon/Tarvex/нАСТРОЙК
#include "platform/linux/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/linux/FileText.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolder = "Quillon/Tarvex";
constexpr const char* kValueName = "нАСТРОЙК";

std::string HomeFolder() {
    if (const char* home = ::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

// 0, or the errno that kept the folder from being made.
int MakeFolderOf(const std::string& file) {
    std::error_code error;
    const fs::path folder = fs::path(file).parent_path();
    fs::create_directories(folder, error);
    if (error) return error.value();
    return fs::is_directory(folder, error) ? 0 : ENOTDIR;
}

// Where a write must go: a settings file that is a symbolic link (dotfiles kept elsewhere)
// is replaced at its target, so the link stays. A dangling link names the file to create.
int FollowLinks(const std::string& file, std::string& target) {
    constexpr int kMaxLinks = 40;
    fs::path path = file;
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(path, error);
        if (status.type() != fs::file_type::symlink) {
            target = path.string();
            return 0;
        }
        const fs::path next = fs::read_symlink(path, error);
        if (error) return error.value();
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return ELOOP;
}

// mkostemp's six characters after "<name>.".
bool IsTemporaryName(const std::string& name, const std::string& base) {
    constexpr std::size_t kRandomChars = 6;
    if (name.size() != base.size() + 1 + kRandomChars || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '.') {
        return false;
    }
    return std::all_of(name.end() - kRandomChars, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

void RemoveTemporaryFilesBeside(const fs::path& file) {
    std::error_code error;
    const std::string base = file.filename().string();
    for (const auto& entry : fs::directory_iterator(file.parent_path(), error)) {
        if (!IsTemporaryName(entry.path().filename().string(), base)) continue;
        // Only regular files of this user: never a link, and never someone else's file.
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid()) {
            ::unlink(entry.path().c_str());
        }
    }
}

// Removes the temporary file unless the rename has taken it over.
class TempFile {
  public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    const std::string& Path() const { return path_; }
    void Keep() { path_.clear(); }

  private:
    std::string path_;
};

// Makes the rename itself durable.
void SyncFolder(const std::string& file) {
    const UniqueFd folder(
        ::open(fs::path(file).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.Get());
}

// A replaced file keeps its permissions; a new one gets what the umask leaves of rw-rw-rw-,
// as any file the user creates.
mode_t SharedFileMode(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::string ResolveConfigHome(const std::string& configHome) {
    if (!configHome.empty()) return configHome;
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (const char* xdg = ::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

std::string SettingsFileIn(const std::string& configHome) {
    const std::string home = ResolveConfigHome(configHome);
    if (home.empty()) return {};
    return (fs::path(home) / kFolder / kValueName).string();
}

std::optional<std::size_t> StoredValueSize(const std::string& file) {
    if (file.empty() || MakeFolderOf(file) != 0) return std::nullopt;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::size_t>(info.st_size);
}

bool ReadStoredValue(const std::string& file, std::span<std::byte> out) {
    if (file.empty()) return false;
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    std::size_t filled = 0;
    while (true) {
        // One byte past `out` tells a longer value from an exact one.
        std::byte extra{};
        const bool atEnd = filled == out.size();
        std::byte* into = atEnd ? &extra : out.data() + filled;
        const std::size_t room = atEnd ? 1 : out.size() - filled;
        const ssize_t got = ::read(fd.Get(), into, room);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return filled == out.size();
        if (atEnd) return false;
        filled += static_cast<std::size_t>(got);
    }
}

int WriteStoredValue(const std::string& file, std::span<const std::byte> data) {
    if (file.empty()) return ENOENT;
    if (const int error = MakeFolderOf(file)) return error;
    return ReplaceFileContents(file, data, FileAccess::Private);
}

int ReplaceFileContents(const std::string& file, std::span<const std::byte> data,
                        FileAccess access) {
    if (file.empty()) return ENOENT;
    std::string target;
    if (const int error = FollowLinks(file, target)) return error;
    // Beside the target: a rename works only within one file system.
    std::string pattern = target + ".XXXXXX";
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd) return errno;
    TempFile temp(pattern);
    if (access == FileAccess::Shared && ::fchmod(fd.Get(), SharedFileMode(target)) != 0) {
        return errno;
    }
    if (const int error = WriteAll(fd.Get(), data)) return error;
    // A full disk may show only here, when the data reaches it.
    if (::fsync(fd.Get()) != 0 || !fd.Close()) return errno;
    if (::rename(temp.Path().c_str(), target.c_str()) != 0) return errno;
    temp.Keep();
    SyncFolder(target);
    return 0;
}

void RemoveStaleTemporaryFiles(const std::string& file) {
    if (file.empty()) return;
    RemoveTemporaryFilesBeside(file);
    std::string target;
    if (FollowLinks(file, target) == 0 && target != file) RemoveTemporaryFilesBeside(target);
}

}  // namespace tarvex
