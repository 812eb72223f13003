/*
 * Pure tests on a settings record that decide whether the host or port filter drops a TCP or UDP
 * entry, and whether a TCP entry's state passes the view mode; nothing is kept between calls.
 */
#include "core/Filters.h"

namespace tarvex {

namespace {

// A stored record may carry any count; only the ranges the array holds are read.
bool AnyRangeContains(const SettingsRecord& s, uint32_t port) {
    const uint32_t count = UsablePortRangeCount(s);
    for (uint32_t i = 0; i < count; ++i) {
        if (PortInRange(port, s.portRanges[i].low, s.portRanges[i].high)) return true;
    }
    return false;
}

}  // namespace

bool PortInRange(uint32_t port, uint32_t low, uint32_t high) {
    // A zero high means a single port: {80, 0} matches 80 only.
    if (high == 0) return port == low;
    return low <= port && port <= high;
}

bool TcpHostTestDrops(const SettingsRecord& s, uint32_t localAddr, uint32_t remoteAddr) {
    // With the host filter on, a TCP entry passes only if one of its two addresses equals the
    // filter address.
    return s.hostFilterOn != 0 && s.hostFilterAddress != localAddr &&
           s.hostFilterAddress != remoteAddr;
}

bool TcpPortTestDrops(const SettingsRecord& s, uint32_t localPort, uint32_t remotePort) {
    return s.portFilterOn != 0 &&
           (AnyRangeContains(s, localPort) || AnyRangeContains(s, remotePort));
}

bool TcpDecisionKeeps(const SettingsRecord& s, uint32_t state) {
    // While a filter is on, whatever passed it is listed in every state.
    if (s.hostFilterOn != 0) return true;
    if (s.portFilterOn != 0) return true;
    if (s.showTcp == 0) return false;
    constexpr uint32_t kListening = 2;
    constexpr uint32_t kEstablished = 5;
    // Each view switch narrows on its own, so viewListening together with viewEstablished lets no
    // state through.
    if (s.viewListening != 0 && state != kListening) return false;
    if (s.viewEstablished != 0 && state != kEstablished) return false;
    if (s.viewTransient != 0 && (state == kListening || state == kEstablished)) return false;
    return true;
}

bool UdpPortTestDrops(const SettingsRecord& s, uint32_t localPort) {
    return s.portFilterOn != 0 && AnyRangeContains(s, localPort);
}

bool UdpHostTestDrops(const SettingsRecord& s, uint32_t localAddr) {
    return s.hostFilterOn != 0 && s.hostFilterAddress != localAddr;
}

}  // namespace tarvex
