#pragma once
// The platform on Linux: sock_diag netlink (with /proc/net as fallback), a file store under
// the user's configuration folder, os-release and uname.

#include <string>

#include "platform/Platform.h"

namespace tarvex {

struct LinuxPlatformOptions {
    std::string procRoot = "/proc";  // tests point it at recorded files
    std::string configHome;          // empty: $XDG_CONFIG_HOME, else ~/.config
    bool useNetlink = true;          // false: read /proc/net only
};

class LinuxPlatform : public Platform {
public:
    explicit LinuxPlatform(LinuxPlatformOptions options = {});

    TcpTable ReadTcpTable() override;
    UdpTable ReadUdpTable() override;
    std::optional<std::size_t> SettingsValueSize() override;
    bool ReadSettingsValue(std::span<std::byte> out) override;
    bool WriteSettingsValue(std::span<const std::byte> data) override;
    std::string SystemDescription() override;
    std::string ErrorText(int error) override;

    // The file that stands in for the registry value.
    std::string SettingsFilePath() const;

private:
    LinuxPlatformOptions options_;
};

}  // namespace tarvex
