#pragma once
// Read the kernel's TCP and UDP socket tables over NETLINK_SOCK_DIAG

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/Platform.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex {

class SockDiagReader {
  public:
    SockDiagReader();

    // Replace `out` with the IPv4 sockets (and IPv4-mapped IPv6 ones) of all states, in the
    // kernel's order. 0, or the errno that kept the table from being read.
    int ReadTcp(std::vector<TcpEntry>& out);
    // Every UDP socket that has a local port, connected or not: a socket bound but not
    // connected is what listens for datagrams.
    int ReadUdp(std::vector<UdpEntry>& out);
    // Every TCP (or UDP) socket of both families with what the extended view shows; the TCP
    // counters are asked of the kernel only when `withCounters`.
    int ReadDetails(bool tcp, bool withCounters, std::vector<SocketDetail>& out);

    // The counters of these TCP sockets, each asked for by its ends: `out` gets the details of
    // those the kernel still has. 0, or the errno that stopped the asking.
    int ReadCounters(std::span<const SocketTuple> sockets, std::vector<SocketDetail>& out);

  private:
    template <class Entry, class Parse>
    int Read(int protocol, uint32_t states, Parse parse, std::vector<Entry>& out);
    template <class Entry, class Parse>
    int Dump(int family, int protocol, uint32_t states, Parse parse, std::vector<Entry>& out,
             bool& interrupted);

    UniqueFd fd_;
    std::unique_ptr<std::byte[]> buffer_;
    uint32_t lastSequence_ = 0;
    uint8_t extensions_ = 0;  // the attributes the next dump asks for
    // TCP sockets of both families from one dump; cleared when the kernel refuses it.
    bool bothFamiliesAtOnce_ = true;
};

}  // namespace tarvex
