#pragma once
// A platform whose tables and settings store a test scripts.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedNames.h"
#include "platform/Platform.h"

namespace tarvex::test {

// Builds entries from readable values: dotted addresses, port numbers.
uint32_t Addr(const char* dotted);
uint32_t Port(uint16_t number);
TcpEntry Tcp(uint32_t state, const char* local, uint16_t localPort, const char* remote,
             uint16_t remotePort);
UdpEntry Udp(const char* local, uint16_t port);

class FakePlatform : public Platform {
  public:
    TcpTable ReadTcpTable() override;
    UdpTable ReadUdpTable() override;
    int SetTcpEntry(const TcpEntry& row) override;
    int CloseTcpConnection(const SocketTuple& connection) override;
    std::optional<std::size_t> SettingsValueSize() override;
    bool ReadSettingsValue(std::span<std::byte> out) override;
    StoreResult WriteSettingsValue(std::span<const std::byte> data) override;
    std::string SettingsPlace() override { return "/fake/Quillon/Tarvex/нАСТРОЙК"; }
    std::string SystemDescription() override { return systemDescription; }
    int ReplaceFile(const std::string& path, std::span<const std::byte> data) override;
    std::string ErrorText(int error) override;
    std::optional<IpStatistics> ReadIpStatistics() override;
    std::optional<TcpStatistics> ReadTcpStatistics() override;
    std::optional<UdpStatistics> ReadUdpStatistics() override;
    std::optional<IcmpStatistics> ReadIcmpStatistics() override;
    std::optional<std::vector<AdapterListEntry>> ReadAdapterList() override;
    std::optional<AdapterRecord> ReadAdapter(uint32_t index) override;
    ReverseLookupFunction ReverseLookup() override { return ScriptedNames::FunctionOf(names); }
    ReverseLookup6Function ReverseLookup6() override { return ScriptedNames::Function6Of(names); }
    // The scripted tables with `details` and `processNames`.
    SocketSnapshot ReadSocketSnapshot(const SnapshotOptions& options) override;
    // The scripted details of the TCP sockets these name.
    std::vector<SocketDetail> ReadTcpCounters(std::span<const SocketTuple> sockets) override;

    // Scripted state.
    TcpTable tcp{TableStatus::Ok, {}, 0};
    UdpTable udp{TableStatus::Ok, {}, 0};
    std::optional<std::vector<std::byte>> storedSettings;  // nullopt: no stored value
    bool failSettingsRead = false;
    bool failSettingsWrite = false;  // fails with EISDIR, as when a folder took the name
    std::string systemDescription = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0";

    // What reverse lookups answer: "host not found" unless scripted.
    std::shared_ptr<ScriptedNames> names = std::make_shared<ScriptedNames>();

    // SetTcpEntry answers this; with 0 a deleted entry leaves the scripted table.
    int setTcpEntryError = 0;
    // CloseTcpConnection records what it was asked and answers setTcpEntryError.
    std::vector<SocketTuple> closedConnections;

    // Protocol counters; nullopt: the read fails.
    std::optional<IpStatistics> ipStatistics = IpStatistics{};
    std::optional<TcpStatistics> tcpStatistics = TcpStatistics{};
    std::optional<UdpStatistics> udpStatistics = UdpStatistics{};
    std::optional<IcmpStatistics> icmpStatistics = IcmpStatistics{};
    // Interfaces in list order; failAdapterList: the list cannot be read. ReadAdapter finds
    // a record by index, nullopt when none has it (a removed interface).
    std::vector<AdapterRecord> adapters;
    bool failAdapterList = false;
    // ReplaceFile answers this; with 0 the file's bytes go into `files`.
    int replaceFileError = 0;
    std::map<std::string, std::string> files;

    // The extended read's sockets of both families and their holders' names.
    std::vector<SocketDetail> details;
    std::unordered_map<int, std::string> processNames;

    // What was asked.
    int snapshotReads = 0;
    SnapshotOptions lastSnapshotOptions;
    std::vector<std::vector<SocketTuple>> counterRequests;  // each ReadTcpCounters call
    int statisticsReads = 0;
    std::vector<uint32_t> adapterReads;
    std::vector<TcpEntry> setTcpEntries;
    int tcpReads = 0;
    int udpReads = 0;
    int settingsWrites = 0;
};

}  // namespace tarvex::test
