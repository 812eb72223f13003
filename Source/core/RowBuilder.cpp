// How one table entry becomes a list row, or is dropped by the filters and the view mode.
#include "core/ConnectionMonitor.h"
#include "core/Filters.h"
#include "core/HostCache.h"
#include "core/ServiceTable.h"
#include "core/Status.h"

namespace tarvex {

namespace {

constexpr uint32_t kListening = 2;

// "host:service" for column 1; with localhostNames every local address is "localhost".
std::string LocalText(const SettingsRecord& s, std::string host, uint16_t port) {
    std::string text = s.localhostNames == 1 ? std::string("localhost") : std::move(host);
    text += ':';
    text += GetServiceName(port, s.serviceNames != 0);
    CutUtf8(text, kMaxColumnText);
    return text;
}

}  // namespace

void ConnectionMonitor::AddTcpRow(const TcpEntry& entry) {
    const uint16_t localPort = PortNumber(entry.localPort);
    const uint16_t remotePort = PortNumber(entry.remotePort);
    const ConnectionRecord record{entry.localAddr, entry.remoteAddr, entry.localPort,
                                  entry.remotePort, entry.remoteAddr == 0};

    if (TcpHostTestDrops(settings_, entry.localAddr, entry.remoteAddr)) return;
    if (TcpPortTestDrops(settings_, localPort, remotePort)) return;

    std::string localHost = entry.localAddr == 0 ? std::string("*") : AddressText(entry.localAddr);

    std::string remote;
    uint16_t shownRemotePort = remotePort;
    if (entry.remoteAddr == 0 && entry.state == kListening) {
        remote = "*:*";
        shownRemotePort = 0;
    } else {
        remote = AddressText(entry.remoteAddr);
    }
    // An address not in the cache keeps its dotted text and is asked for once the rows are
    // built.
    if (const std::string* name = cache_.NameOf(entry.remoteAddr)) {
        remote = *name;
    } else {
        lookupRequests_.push_back(entry.remoteAddr);
    }
    if (shownRemotePort != 0) {
        remote += ':';
        remote += GetServiceName(shownRemotePort, settings_.serviceNames != 0);
    }
    CutUtf8(remote, kMaxColumnText);

    std::string local = LocalText(settings_, std::move(localHost), localPort);

    if (!TcpDecisionKeeps(settings_, entry.state)) return;

    rows_.push_back(ConnectionRow{
        std::move(remote), std::move(local), kProtocolTcp, StateName(entry.state), record,
        Ipv4Ends(entry.localAddr, entry.localPort, entry.remoteAddr, entry.remotePort, entry.state),
        nullptr});
}

void ConnectionMonitor::AddUdpRow(const UdpEntry& entry) {
    const uint16_t port = PortNumber(entry.localPort);
    if (UdpPortTestDrops(settings_, port)) return;
    if (UdpHostTestDrops(settings_, entry.localAddr)) return;

    // UDP rows name their local address from the cache, so 127.0.0.1 reads "localhost".
    std::string host;
    if (entry.localAddr == 0) {
        host = "*";
    } else if (const std::string* name = cache_.NameOf(entry.localAddr)) {
        host = *name;
    } else {
        host = AddressText(entry.localAddr);
    }
    std::string local = LocalText(settings_, std::move(host), port);

    if (settings_.showUdp != 1) return;
    rows_.push_back(ConnectionRow{"*:*",
                                  std::move(local),
                                  kProtocolUdp,
                                  {},
                                  std::nullopt,
                                  Ipv4Ends(entry.localAddr, entry.localPort, 0, 0, 0),
                                  nullptr});
}

}  // namespace tarvex
