// How one table entry becomes a list row, or is dropped by the filters and the view mode.
#include "core/ConnectionRead.h"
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

void AddTcpRow(const SettingsRecord& settings, const HostCache& cache, const TcpEntry& entry,
               ConnectionList& rows, std::vector<uint32_t>& unnamed) {
    const uint16_t localPort = PortNumber(entry.localPort);
    const uint16_t remotePort = PortNumber(entry.remotePort);
    const ConnectionRecord record{entry.localAddr, entry.remoteAddr, entry.localPort,
                                  entry.remotePort, entry.remoteAddr == 0};

    if (TcpHostTestDrops(settings, entry.localAddr, entry.remoteAddr)) return;
    if (TcpPortTestDrops(settings, localPort, remotePort)) return;

    std::string localHost = entry.localAddr == 0 ? std::string("*") : AddressText(entry.localAddr);

    std::string remote;
    uint16_t shownRemotePort = remotePort;
    if (entry.remoteAddr == 0 && entry.state == kListening) {
        remote = "*:*";
        shownRemotePort = 0;
    } else {
        remote = AddressText(entry.remoteAddr);
    }
    // An address not in the cache keeps its dotted text and is asked for.
    if (const std::string* name = cache.NameOf(entry.remoteAddr)) {
        remote = *name;
    } else {
        unnamed.push_back(entry.remoteAddr);
    }
    if (shownRemotePort != 0) {
        remote += ':';
        remote += GetServiceName(shownRemotePort, settings.serviceNames != 0);
    }
    CutUtf8(remote, kMaxColumnText);

    std::string local = LocalText(settings, std::move(localHost), localPort);

    if (!TcpDecisionKeeps(settings, entry.state)) return;

    rows.push_back(ConnectionRow{std::move(remote), std::move(local), record, kProtocolTcp,
                                 RowStateNumber(entry.state), nullptr});
}

void AddUdpRow(const SettingsRecord& settings, const HostCache& cache, const UdpEntry& entry,
               ConnectionList& rows) {
    const uint16_t port = PortNumber(entry.localPort);
    if (UdpPortTestDrops(settings, port)) return;
    if (UdpHostTestDrops(settings, entry.localAddr)) return;

    // UDP rows name their local address from the cache, so 127.0.0.1 reads "localhost".
    std::string host;
    if (entry.localAddr == 0) {
        host = "*";
    } else if (const std::string* name = cache.NameOf(entry.localAddr)) {
        host = *name;
    } else {
        host = AddressText(entry.localAddr);
    }
    std::string local = LocalText(settings, std::move(host), port);

    if (settings.showUdp != 1) return;
    // The local end only, so the row can be found again after the next rebuild.
    rows.push_back(ConnectionRow{"*:*", std::move(local),
                                 ConnectionRecord{entry.localAddr, 0, entry.localPort, 0, true},
                                 kProtocolUdp, 0, nullptr});
}

}  // namespace tarvex
