/*
 * Builds byte keys from a row's ends: a protocol letter, the family byte, then each end as its
 * address bytes and a two-byte port. An IPv4 TCP row gives 1 + 1 + (4 + 2) × 2 = 14 bytes.
 */
#include "core/RowIdentity.h"

namespace tarvex {

namespace {

std::size_t AddressLength(int family) { return family == RowEnds::kIpv6 ? 16 : 4; }

void AppendEndpoint(std::string& key, int family, const std::array<uint8_t, 16>& address,
                    uint16_t port) {
    // Only the first 4 address bytes are appended for any family other than IPv6.
    key.append(reinterpret_cast<const char*>(address.data()), AddressLength(family));
    // The port goes in high byte first, so byte order matches numeric order; port 256 gives 01 00,
    // which sorts after 255 (00 FF).
    key.push_back(static_cast<char>(port >> 8));
    key.push_back(static_cast<char>(port & 0xFF));
}

}  // namespace

std::string IdentityKey(const ConnectionRow& row) {
    std::string key;
    key.reserve(40);
    key.push_back(row.protocol == kProtocolTcp ? 'T' : 'U');
    const RowEnds ends = row.Ends();
    key.push_back(static_cast<char>(ends.family));
    AppendEndpoint(key, ends.family, ends.localAddr, ends.localPort);
    AppendEndpoint(key, ends.family, ends.remoteAddr, ends.remotePort);
    return key;
}

std::string EndpointSortKey(int family, const std::array<uint8_t, 16>& address, uint16_t port) {
    std::string key;
    key.push_back(static_cast<char>(family));
    AppendEndpoint(key, family, address, port);
    return key;
}

}  // namespace tarvex
