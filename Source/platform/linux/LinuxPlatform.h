#pragma once
// The platform on Linux: sock_diag netlink (with /proc/net as fallback), a file store under
// the user's configuration folder, os-release and uname.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "platform/linux/AdapterReader.h"
#include "platform/linux/ProcNetSnmpParser.h"
#include "platform/linux/SockDiagReader.h"
#include "platform/linux/SocketOwners.h"

namespace tarvex {

struct LinuxPlatformOptions {
    std::string procRoot = "/proc";  // tests point it at recorded files
    std::string configHome;          // empty: $XDG_CONFIG_HOME, else ~/.config
    bool useNetlink = true;          // false: read /proc/net only
    std::string sysRoot = "/sys";    // tests point it at recorded files
    std::string leaseRoot = "";      // where lease files are looked for; "" for the machine's
};

class LinuxPlatform : public Platform {
  public:
    explicit LinuxPlatform(LinuxPlatformOptions options = {});

    TcpTable ReadTcpTable() override;
    UdpTable ReadUdpTable() override;
    TcpTable ReadTcpTableUnsorted() override;
    UdpTable ReadUdpTableUnsorted() override;
    int SetTcpEntry(const TcpEntry& row) override;
    int CloseTcpConnection(const SocketTuple& connection) override;
    std::optional<std::size_t> SettingsValueSize() override;
    bool ReadSettingsValue(std::span<std::byte> out) override;
    StoreResult WriteSettingsValue(std::span<const std::byte> data) override;
    std::string SettingsPlace() override { return SettingsFilePath(); }
    std::string SystemDescription() override;
    int ReplaceFile(const std::string& path, std::span<const std::byte> data) override;
    std::string ErrorText(int error) override;
    std::optional<IpStatistics> ReadIpStatistics() override;
    std::optional<TcpStatistics> ReadTcpStatistics() override;
    std::optional<UdpStatistics> ReadUdpStatistics() override;
    std::optional<IcmpStatistics> ReadIcmpStatistics() override;
    std::optional<std::vector<AdapterListEntry>> ReadAdapterList() override;
    std::optional<AdapterRecord> ReadAdapter(uint32_t index) override;
    ReverseLookupFunction ReverseLookup() override;
    ReverseLookup6Function ReverseLookup6() override;
    SocketSnapshot ReadSocketSnapshot(const SnapshotOptions& options) override;
    std::vector<SocketDetail> ReadTcpCounters(std::span<const SocketTuple> sockets) override;

    // The file that stands in for the registry value.
    std::string SettingsFilePath() const;
    // Removes what writes killed before their rename left beside that file. Call only once
    // this is the one running copy, so no other copy is in the middle of a save.
    void RemoveStaleTemporaryFiles();

  private:
    SnmpGroups ReadSnmp() const;

    LinuxPlatformOptions options_;
    AdapterReader adapters_;
    // Kept between reads: the netlink socket, its receive buffer and the last table sizes
    // (to reserve the next table at once).
    SockDiagReader diag_;
    std::size_t lastTcpCount_ = 0;
    std::size_t lastUdpCount_ = 0;
    // Made on the first extended read: the faithful view never looks into /proc/<pid>/fd.
    // Like the netlink socket above, touched only by the table reads, so only on the thread
    // that reads the tables.
    std::unique_ptr<SocketOwners> owners_;
};

}  // namespace tarvex
