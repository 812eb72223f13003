#pragma once
// Where core starts reverse lookups. The answer comes back later, on the UI thread, through
// LookupEngine::OnLookupDone with the handle given here.

#include <cstdint>

#include "core/LookupTables.h"

namespace tarvex {

class AsyncResolver {
  public:
    virtual ~AsyncResolver() = default;

    // Starts a lookup of `address` (network byte order) and returns its handle, or 0 when
    // none was started. An announced lookup was asked for by the user and goes first.
    virtual LookupHandle StartAsync(uint32_t address, bool announced) = 0;
    // The same for an IPv6 address.
    virtual LookupHandle StartAsync6(const Ipv6Address& address, bool announced) = 0;
};

}  // namespace tarvex
