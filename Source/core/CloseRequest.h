#pragma once
// The request that the privileged close helper takes on its command line, one strict format:
//   tcp4 <local-address> <local-port> <remote-address> <remote-port>
//   tcp6 <local-address> <local-port> <remote-address> <remote-port>
// Addresses as dotted quads (tcp4) or IPv6 text without brackets or zone (tcp6), ports as
// decimal numbers 0-65535 without sign or leading zeros. Nothing else is accepted.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ConnectionRows.h"
#include "platform/Platform.h"
#include "platform/SocketTuple.h"

namespace tarvex {

namespace close_helper {

inline constexpr const char* kProgramName = "tarvex-close-helper";
inline constexpr const char* kUsage =
    "usage: tarvex-close-helper {tcp4|tcp6} LOCAL-ADDRESS LOCAL-PORT REMOTE-ADDRESS "
    "REMOTE-PORT\n";
// The longest argument the format allows: IPv6 text with an IPv4 tail, every group in full.
inline constexpr std::size_t kMaxArgument = 45;
inline constexpr std::size_t kArgumentCount = 5;

// The helper's exit codes. The kernel's text follows on standard output for NotFound,
// Refused and Failed; the usage on standard error for Usage.
enum Exit : int {
    Closed = 0,
    Usage = 2,     // the request is not in the format: nothing was asked of the kernel
    NotFound = 3,  // no socket has exactly that four-tuple
    Refused = 4,   // the kernel refused to end it
    Failed = 5,    // the kernel could not be asked
};

}  // namespace close_helper

// The four bytes of a dotted quad, each 0-255 without leading zeros, exactly four parts.
std::optional<std::array<uint8_t, 4>> ParseIpv4Text(std::string_view text);
// The sixteen bytes of an IPv6 address in its text form: hexadecimal groups of at most four
// digits, at most one "::", an optional dotted-quad tail.
std::optional<std::array<uint8_t, 16>> ParseIpv6Text(std::string_view text);
// 0-65535, decimal digits only, no leading zero.
std::optional<uint16_t> ParsePortText(std::string_view text);

// The four-tuple of a well-formed request; nullopt for anything else.
std::optional<SocketTuple> ParseCloseRequest(std::span<const std::string_view> arguments);

// The request for a tuple as the helper's arguments; ParseCloseRequest reads them back.
std::vector<std::string> CloseRequestArguments(const SocketTuple& tuple);

// A table entry's ends as a tuple.
SocketTuple TupleOfEntry(const TcpEntry& entry);
// The connection of a row's ends, either family.
SocketTuple TupleOfEnds(const RowEnds& ends);

}  // namespace tarvex
