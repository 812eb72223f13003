/*
 * Turns an IPv4 or IPv6 address into a host name through getnameinfo and maps the result onto the
 * program's lookup error codes. Each public entry point fills the matching socket address and
 * hands it to Resolve. Resolve asks for a real name (NI_NAMEREQD), so a numeric fallback counts as
 * a failure. LookupErrorOf then classifies the outcome.
 */
#include "platform/linux/ReverseLookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace tarvex {

// For EAI_SYSTEM, the errno passed in decides the code. A system error outside the two checked
// pairs falls through to the generic mapping at the end.
int LookupErrorOf(int gaiResult, int systemError) {
    switch (gaiResult) {
        case 0:
            return 0;
        case EAI_NONAME:
            return lookup_error::kHostNotFound;
        case EAI_AGAIN:
            return lookup_error::kTryAgain;
        case EAI_FAIL:
            return lookup_error::kNoRecovery;
        case EAI_NODATA:
            return lookup_error::kNoData;
        case EAI_FAMILY:
        case EAI_BADFLAGS:
            return lookup_error::kFault;
        case EAI_MEMORY:
        case EAI_OVERFLOW:
            return lookup_error::kNoBuffers;
        case EAI_SYSTEM:
            if (systemError == ENETDOWN || systemError == ENETUNREACH) {
                return lookup_error::kNetworkDown;
            }
            if (systemError == ENOMEM || systemError == ENOBUFS) return lookup_error::kNoBuffers;
            break;
        // An unmapped result becomes a positive code: a negative result -200 gives 200, and a
        // positive one stays as it is.
        default:
            break;
    }
    // Outside the program's table: shown as an unknown error. Never 0.
    return gaiResult < 0 ? -gaiResult : (gaiResult == 0 ? 1 : gaiResult);
}

namespace {

ReverseLookupAnswer Resolve(const sockaddr* address, socklen_t length) {
    // The longest name DNS can carry, with its terminator.
    char host[NI_MAXHOST] = {};
    // Cleared first, so a stale errno from an earlier call is not read as the cause of an
    // EAI_SYSTEM result.
    errno = 0;
    const int result = ::getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NAMEREQD);
    ReverseLookupAnswer answer;
    answer.error = LookupErrorOf(result, errno);
    // The name is filled only on success; on any error it stays empty.
    if (answer.error == 0) answer.name = host;
    return answer;
}

}  // namespace

ReverseLookupAnswer ResolveAddress(uint32_t address) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    // Stored as given, so the caller passes the address in network byte order.
    in.sin_addr.s_addr = address;
    ReverseLookupAnswer answer = Resolve(reinterpret_cast<const sockaddr*>(&in), sizeof in);
    // The answer carries the IPv4 address it was asked about.
    answer.address = address;
    return answer;
}

ReverseLookupAnswer ResolveAddress6(const Ipv6Address& address) {
    sockaddr_in6 in{};
    in.sin6_family = AF_INET6;
    std::memcpy(in.sin6_addr.s6_addr, address.data(), address.size());
    return Resolve(reinterpret_cast<const sockaddr*>(&in), sizeof in);
}

}  // namespace tarvex
