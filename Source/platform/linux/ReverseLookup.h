#pragma once
// Reverse lookups through the system's resolver (getnameinfo: /etc/nsswitch.conf, /etc/hosts,
// DNS).

#include <cstdint>

#include "platform/Platform.h"

namespace tarvex {

// Blocks until the resolver answers; any thread.
ReverseLookupAnswer ResolveAddress(uint32_t address);
ReverseLookupAnswer ResolveAddress6(const Ipv6Address& address);

// The lookup error code of a getnameinfo result (`systemError`: errno, read for EAI_SYSTEM);
// 0 for success.
int LookupErrorOf(int gaiResult, int systemError);

}  // namespace tarvex
