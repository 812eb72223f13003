/*
 * Switches the table reads between this machine and a snapshot sent by another host's agent, with
 * one mutex guarding that snapshot and the epoch. Each read takes the snapshot once and either
 * copies its table or asks the local platform. Remote tables come back as sent, the same for
 * sorted and unsorted reads.
 */
#include "core/TableSource.h"

namespace tarvex {

void TableSource::SetRemote(std::shared_ptr<const SocketSnapshot> tables) {
    const std::lock_guard lock(mutex_);
    // The epoch changes only when switching between local and remote, not when one remote snapshot
    // replaces another.
    if ((remote_ != nullptr) != (tables != nullptr)) ++epoch_;
    remote_ = std::move(tables);
}

uint64_t TableSource::TablesEpoch() const {
    const std::lock_guard lock(mutex_);
    return epoch_;
}

bool TableSource::Remote() const { return Tables() != nullptr; }

std::shared_ptr<const SocketSnapshot> TableSource::Tables() const {
    const std::lock_guard lock(mutex_);
    return remote_;
}

TcpTable TableSource::ReadTcpTable() {
    // The held copy of the pointer keeps this snapshot alive even if SetRemote replaces it during
    // the copy.
    if (const auto tables = Tables()) return tables->tcp;
    return local_.ReadTcpTable();
}

UdpTable TableSource::ReadUdpTable() {
    if (const auto tables = Tables()) return tables->udp;
    return local_.ReadUdpTable();
}

TcpTable TableSource::ReadTcpTableUnsorted() {
    if (const auto tables = Tables()) return tables->tcp;
    return local_.ReadTcpTableUnsorted();
}

UdpTable TableSource::ReadUdpTableUnsorted() {
    if (const auto tables = Tables()) return tables->udp;
    return local_.ReadUdpTableUnsorted();
}

SocketSnapshot TableSource::ReadSocketSnapshot(const SnapshotOptions& options) {
    if (const auto tables = Tables()) return *tables;
    return local_.ReadSocketSnapshot(options);
}

std::vector<SocketDetail> TableSource::ReadTcpCounters(std::span<const SocketTuple> sockets) {
    if (Remote()) return {};
    return local_.ReadTcpCounters(sockets);
}

}  // namespace tarvex
