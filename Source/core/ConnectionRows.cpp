#include "core/ConnectionRows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>

namespace tarvex {

namespace {

// Index = the table's state number. The platform numbers the closing state 9 and the
// last-ack state 10, so the texts follow that order.
constexpr std::array<std::string_view, 13> kStateNames = {
    "",           "Closed",     "Listening", "Syn sent", "Syn rcvd",  "Established", "Fin wait 1",
    "Fin wait 2", "Close wait", "Закрыть",   "Last ack", "Time wait", "Delete TCB",
};

}  // namespace

std::string_view ProtocolText(int protocol) { return protocol == kProtocolTcp ? "TCP" : "UDP"; }

std::string_view StateName(uint32_t state) {
    if (state < 1 || state >= kStateNames.size()) return {};
    return kStateNames[state];
}

bool CutAtColon(std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    text.resize(colon);
    return true;
}

std::string AddressText(uint32_t address) {
    // Network byte order: the first octet is the first byte in memory.
    const auto octets = std::bit_cast<std::array<unsigned char, 4>>(address);
    std::string text;
    text.reserve(15);
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i > 0) text += '.';
        char digits[3];
        text.append(digits, std::to_chars(std::begin(digits), std::end(digits), octets[i]).ptr);
    }
    return text;
}

uint16_t PortNumber(uint32_t tablePort) {
    const auto bytes =
        std::bit_cast<std::array<unsigned char, 2>>(static_cast<uint16_t>(tablePort));
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

RowEnds Ipv4Ends(uint32_t localAddr, uint32_t localPort, uint32_t remoteAddr, uint32_t remotePort,
                 uint32_t state) {
    RowEnds ends;
    ends.family = RowEnds::kIpv4;
    // The value's bytes in memory are already in network order.
    const auto local = std::bit_cast<std::array<uint8_t, 4>>(localAddr);
    const auto remote = std::bit_cast<std::array<uint8_t, 4>>(remoteAddr);
    std::copy(local.begin(), local.end(), ends.localAddr.begin());
    std::copy(remote.begin(), remote.end(), ends.remoteAddr.begin());
    ends.localPort = PortNumber(localPort);
    ends.remotePort = PortNumber(remotePort);
    ends.state = state;
    return ends;
}

uint8_t RowStateNumber(uint32_t state) {
    return StateName(state).empty() ? uint8_t{0} : static_cast<uint8_t>(state);
}

ConnectionRow Ipv6EndsRow(const RowEnds& ends) {
    ConnectionRow row;
    row.side = std::make_shared<RowSide>(RowSide{ends, std::nullopt});
    row.side->ends.family = RowEnds::kIpv6;
    row.tcpState = RowStateNumber(ends.state);
    return row;
}

std::string_view ConnectionRow::StateText() const { return StateName(tcpState); }

RowEnds ConnectionRow::Ends() const {
    if (IsIpv6()) return side->ends;
    return Ipv4Ends(record.localAddr, record.localPort, record.remoteAddr, record.remotePort,
                    tcpState);
}

RowExtras& ConnectionRow::SetExtras(RowExtras extras) {
    // A fresh side part: copies of this row made before keep theirs untouched.
    auto fresh = std::make_shared<RowSide>();
    if (IsIpv6()) fresh->ends = side->ends;
    fresh->extras = std::move(extras);
    side = std::move(fresh);
    return *side->extras;
}

}  // namespace tarvex
