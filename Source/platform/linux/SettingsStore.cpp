// The settings value as a file: <config home>/Quillon/Tarvex/нАСТРОЙК
#include "platform/linux/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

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

bool MakeFolderOf(const std::string& file) {
    std::error_code error;
    const fs::path folder = fs::path(file).parent_path();
    fs::create_directories(folder, error);
    return !error && fs::is_directory(folder, error);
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

bool WriteAll(int fd, std::span<const std::byte> data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself durable.
void SyncFolder(const std::string& file) {
    const UniqueFd folder(
        ::open(fs::path(file).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.Get());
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
    if (file.empty() || !MakeFolderOf(file)) return std::nullopt;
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

bool WriteStoredValue(const std::string& file, std::span<const std::byte> data) {
    if (file.empty() || !MakeFolderOf(file)) return false;
    std::string pattern = file + ".XXXXXX";
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd) return false;
    TempFile temp(pattern);
    if (!WriteAll(fd.Get(), data) || ::fsync(fd.Get()) != 0 || !fd.Close()) return false;
    if (::rename(temp.Path().c_str(), file.c_str()) != 0) return false;
    temp.Keep();
    SyncFolder(file);
    return true;
}

}  // namespace tarvex
