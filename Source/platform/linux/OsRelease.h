#pragma once
// Parse /etc/os-release (or /usr/lib/os-release)

#include <string>
#include <string_view>

namespace tarvex {

struct OsRelease {
    std::string prettyName;  // PRETTY_NAME
    std::string name;        // NAME
    std::string version;     // VERSION
};

// Shell-style assignments: quoted values with backslash escapes, comments, blank lines.
// Lines that do not parse are skipped; a later assignment of a key wins.
OsRelease ParseOsRelease(std::string_view text);

// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"; never empty.
std::string DescribeLinux(const OsRelease& os, std::string_view kernelRelease);

}  // namespace tarvex
