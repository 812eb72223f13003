// Find the DHCP server of an interface in the lease files of systemd-networkd,
// NetworkManager and dhclient
#include "platform/linux/DhcpLeases.h"

#include <filesystem>
#include <system_error>

#include "platform/linux/FileText.h"
#include "platform/linux/LeaseFileParser.h"

namespace tarvex {
namespace {

enum class Format { KeyValue, Dhclient };

std::optional<uint32_t> ServerIn(const std::string& path, Format format, const std::string& name,
                                 uint32_t address) {
    std::string text;
    if (ReadFileText(path, text) != 0) return std::nullopt;
    const auto lease =
        format == Format::KeyValue ? ParseKeyValueLease(text) : ParseDhclientLeases(text, name);
    // A lease of another address is stale, or belongs to an interface of another namespace
    // that happens to share the index.
    if (!lease || lease->address != address) return std::nullopt;
    return lease->server;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// NetworkManager names its files internal-<uuid>-<name>.lease (its own client) or
// dhclient-<uuid>-<name>.lease.
std::optional<uint32_t> FromNetworkManager(const std::string& folder, const std::string& name,
                                           uint32_t address) {
    std::error_code error;
    const std::string tail = "-" + name + ".lease";
    // Stepped with an error code: a folder that changes while it is read never throws.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto& entry = *it;
        const std::string file = entry.path().filename().string();
        if (!EndsWith(file, tail)) continue;
        const bool internal = file.starts_with("internal-");
        if (!internal && !file.starts_with("dhclient-")) continue;
        if (const auto server =
                ServerIn(entry.path().string(), internal ? Format::KeyValue : Format::Dhclient,
                         name, address)) {
            return server;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<uint32_t> FindDhcpServer(const std::string& root, uint32_t index,
                                       const std::string& name, uint32_t address) {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    if (auto server = ServerIn(root + "/run/systemd/netif/leases/" + std::to_string(index),
                               Format::KeyValue, name, address)) {
        return server;
    }
    if (auto server = FromNetworkManager(root + "/var/lib/NetworkManager", name, address)) {
        return server;
    }
    for (const std::string& file :
         {"dhclient." + name + ".leases", std::string("dhclient.leases")}) {
        if (auto server =
                ServerIn(root + "/var/lib/dhcp/" + file, Format::Dhclient, name, address)) {
            return server;
        }
    }
    return std::nullopt;
}

}  // namespace tarvex
