#pragma once
// Where the connection tables come from: this machine, or another host's list as its agent
// sent it. Everything else the platform gives stays this machine's.

#include <memory>
#include <mutex>

#include "platform/Platform.h"

namespace tarvex {

class TableSource final : public Platform {
  public:
    explicit TableSource(Platform& local) : local_(local) {}

    // From now on the table reads give `tables`; null: this machine's again. Any thread.
    void SetRemote(std::shared_ptr<const SocketSnapshot> tables);
    bool Remote() const;
    Platform& OwnTables() override { return local_; }
    uint64_t TablesEpoch() const override;

    TcpTable ReadTcpTable() override;
    UdpTable ReadUdpTable() override;
    TcpTable ReadTcpTableUnsorted() override;
    UdpTable ReadUdpTableUnsorted() override;
    SocketSnapshot ReadSocketSnapshot(const SnapshotOptions& options) override;
    // An agent sends every socket's counters with its list: none are asked for alone.
    std::vector<SocketDetail> ReadTcpCounters(std::span<const SocketTuple> sockets) override;

    int SetTcpEntry(const TcpEntry& row) override { return local_.SetTcpEntry(row); }
    int CloseTcpConnection(const SocketTuple& connection) override {
        return local_.CloseTcpConnection(connection);
    }
    std::optional<std::size_t> SettingsValueSize() override { return local_.SettingsValueSize(); }
    bool ReadSettingsValue(std::span<std::byte> out) override {
        return local_.ReadSettingsValue(out);
    }
    StoreResult WriteSettingsValue(std::span<const std::byte> data) override {
        return local_.WriteSettingsValue(data);
    }
    std::string SettingsPlace() override { return local_.SettingsPlace(); }
    std::string SystemDescription() override { return local_.SystemDescription(); }
    int ReplaceFile(const std::string& path, std::span<const std::byte> data) override {
        return local_.ReplaceFile(path, data);
    }
    std::string ErrorText(int error) override { return local_.ErrorText(error); }
    std::optional<IpStatistics> ReadIpStatistics() override { return local_.ReadIpStatistics(); }
    std::optional<TcpStatistics> ReadTcpStatistics() override { return local_.ReadTcpStatistics(); }
    std::optional<UdpStatistics> ReadUdpStatistics() override { return local_.ReadUdpStatistics(); }
    std::optional<IcmpStatistics> ReadIcmpStatistics() override {
        return local_.ReadIcmpStatistics();
    }
    std::optional<std::vector<AdapterListEntry>> ReadAdapterList() override {
        return local_.ReadAdapterList();
    }
    std::optional<AdapterRecord> ReadAdapter(uint32_t index) override {
        return local_.ReadAdapter(index);
    }
    ReverseLookupFunction ReverseLookup() override { return local_.ReverseLookup(); }
    ReverseLookup6Function ReverseLookup6() override { return local_.ReverseLookup6(); }

  private:
    std::shared_ptr<const SocketSnapshot> Tables() const;

    Platform& local_;
    mutable std::mutex mutex_;
    std::shared_ptr<const SocketSnapshot> remote_;
    uint64_t epoch_ = 0;
};

}  // namespace tarvex
