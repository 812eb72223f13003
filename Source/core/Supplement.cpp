// Table sampling, the change probe, counting and the refresh timer.
#include <chrono>
#include <cstddef>

#include "core/ConnectionMonitor.h"
#include "core/Limits.h"
#include "core/LookupEngine.h"
#include "core/Status.h"
#include "core/View.h"

namespace tarvex {

namespace {

// The construction's timer step is reported as the construction's.
constexpr const char* kInitFile = "Init";

// Outside a tick a table copy lives only as long as the operation that read it.
template <class Table>
void ReleaseUnlessHeld(bool held, std::optional<Table>& table) {
    if (!held) table.reset();
}

}  // namespace

ConnectionMonitor::ConnectionMonitor(Platform& platform, View& view, SettingsRecord& settings,
                                     HostCache& cache)
    : platform_(platform), view_(view), settings_(settings), cache_(cache) {
    clock_ = [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
    };
}

const TcpTable& ConnectionMonitor::ReadTcp(const char* failedStep, int line) {
    if (!holdTables_ || !tcp_) {
        if (extended_) {
            ReadSnapshot();
        } else {
            tcp_ = platform_.ReadTcpTable();
        }
    }
    // Checked after any read: an extended read fills both tables at once.
    if (tcp_->status == TableStatus::Failed) {
        FatalError(view_, platform_, failedStep, line, __FILE__, tcp_->error);
    }
    return *tcp_;
}

const UdpTable& ConnectionMonitor::ReadUdp(const char* failedStep, int line) {
    if (!holdTables_ || !udp_) {
        if (extended_) {
            ReadSnapshot();
        } else {
            udp_ = platform_.ReadUdpTable();
        }
    }
    // Checked after any read: an extended read fills both tables at once.
    if (udp_->status == TableStatus::Failed) {
        FatalError(view_, platform_, failedStep, line, __FILE__, udp_->error);
    }
    return *udp_;
}

uint32_t ConnectionMonitor::ProbeTcpTableSize() {
    uint32_t size = ReadTcp("CC->GetTcpTable()", fatal_line::kProbeTcp).SizeValue();
    // IPv6 sockets coming and going change the extended list too.
    if (extended_) size += static_cast<uint32_t>(sizeof(TcpEntry)) * Ipv6Count(false);
    ReleaseUnlessHeld(holdTables_, tcp_);
    return size;
}

uint32_t ConnectionMonitor::CountConnections() {
    std::size_t count = 0;
    if (settings_.showUdp == 1)
        count += ReadUdp("CC->GetUdpTable()", fatal_line::kCountUdp).entries.size();
    count += ReadTcp("CC->GetTcpTable()", fatal_line::kCountTcp).entries.size();
    ReleaseUnlessHeld(holdTables_, udp_);
    ReleaseUnlessHeld(holdTables_, tcp_);
    return static_cast<uint32_t>(count);
}

void ConnectionMonitor::RebuildConnectionList() {
    const TableHold hold(*this);
    // Both tables are taken before the rows are touched: a failed read ends the program
    // while the view still shows a consistent list.
    const UdpTable* udp = nullptr;
    if (settings_.showUdp == 1) udp = &ReadUdp("GetUdpTable()", fatal_line::kRebuildUdp);
    const TcpTable& tcp = ReadTcp("GetTcpTable()", fatal_line::kRebuildTcp);

    FreeConnectionRecords();
    lookupRequests_.clear();
    rows_.reserve((udp ? udp->entries.size() : 0) + tcp.entries.size());
    if (udp) {
        for (const UdpEntry& entry : udp->entries) AddUdpRow(entry);
        if (extended_) AddIpv6Rows(false);
    }
    for (const TcpEntry& entry : tcp.entries) AddTcpRow(entry);
    if (extended_) {
        AddIpv6Rows(true);
        AttachExtras();
    }
    if (lookups_) {
        for (const uint32_t address : lookupRequests_) lookups_->RequestAutoLookup(address);
    }
    view_.ShowRows(rows_);
    UpdateTrayAndStatus();
}

int ConnectionMonitor::GetSelectedIndex() const {
    if (rows_.empty()) return -1;
    return view_.SelectedIndex();
}

const ConnectionRecord* ConnectionMonitor::GetRowRecord(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size()) return nullptr;
    const auto& record = rows_[static_cast<std::size_t>(index)].record;
    return record ? &*record : nullptr;
}

void ConnectionMonitor::FreeConnectionRecords() {
    rows_.clear();
    extrasByInode_.clear();
}

void ConnectionMonitor::InitTimers() {
    if (!view_.StartRefreshTimer(settings_.refreshInterval)) {
        FatalError(view_, platform_, "Init_Timers()", fatal_line::kInitTimers, kInitFile, 0);
    }
}

void ConnectionMonitor::Timers(int code) {
    if (code != 1) {
        view_.StopRefreshTimer();
        return;
    }
    if (!view_.StartRefreshTimer(settings_.refreshInterval)) {
        FatalError(view_, platform_, "Timers()", fatal_line::kTimers, __FILE__, 0);
    }
}

}  // namespace tarvex
