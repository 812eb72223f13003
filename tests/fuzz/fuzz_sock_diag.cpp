// Netlink datagrams of any shape through the sock_diag parsers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/linux/SockDiagParser.h"

using tarvex::SockDiagBatch;

namespace {

// Traps unless an Error status and a nonzero error code come together, and traps on any negative
// code.
void Check(const SockDiagBatch& batch) {
    const bool error = batch.status == SockDiagBatch::Status::Error;
    if (error != (batch.error != 0) || batch.error < 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bytes = std::as_bytes(std::span(data, size));
    std::vector<tarvex::TcpEntry> tcp;
    std::vector<tarvex::UdpEntry> udp;
    // The seeds are recorded replies to request number 1.
    const tarvex::DiagReply kernelReply{0, 1};
    // The same bytes go through each parser, and each returned batch must pass Check.
    Check(tarvex::ParseTcpDiag(bytes, kernelReply, tcp));
    Check(tarvex::ParseUdpDiag(bytes, kernelReply, udp));
    std::vector<tarvex::SocketDetail> details;
    std::size_t answers = 0;
    Check(tarvex::ParseExactDetails(bytes, kernelReply, details, answers));
    // An answer may carry no detail, but no detail may come without an answer.
    if (details.size() > answers) __builtin_trap();
    for (const auto& entry : tcp) {
        // A TCP row must have a state from 1 to 12 and a local port that fits in 16 bits.
        if (entry.state < 1 || entry.state > 12 || entry.localPort > 0xffff) __builtin_trap();
    }
    return 0;
}
