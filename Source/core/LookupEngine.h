#pragma once
// Background and announced reverse lookups: which addresses are asked, what a completion
// stores in the host cache and what the status bar says about it.

#include <cstdint>
#include <functional>
#include <string>

#include "core/AsyncResolver.h"
#include "core/ConnectionRows.h"
#include "core/HostCache.h"
#include "core/LookupTables.h"
#include "core/SettingsRecord.h"

namespace tarvex {

class View;

namespace lookup_text {
inline constexpr const char* kLookingUp = "Resolve :: Looking up %s";
inline constexpr const char* kAsyncFailure = "Resolve :: Async lookup failure";
inline constexpr const char* kResult = "Resolve :: %s :: %s";
inline constexpr const char* kFailure = "Resolve :: Lookup failure :: %s";
inline constexpr const char* kUnknownHandle = "Асинх.маркер не найден";
}  // namespace lookup_text

// The text of a lookup error code; "Unknown error identifer" for codes outside the table.
const char* LookupErrorText(int error);

class LookupEngine {
  public:
    LookupEngine(View& view, SettingsRecord& settings, HostCache& cache, AsyncResolver& resolver);

    // A fresh `PendingLookups` table sized from `maxLookups`; recorded lookups are forgotten.
    void PendingLookups_Create();

    LookupHandle StartLookup(uint32_t address, bool announce);
    // For the remote address of a TCP row whose name the cache does not hold.
    void RequestAutoLookup(uint32_t address);
    // A completion: error 0 with the resolver's official name and the address it belongs to.
    void OnLookupDone(LookupHandle handle, int error, const std::string& name, uint32_t address);
    // Command 1209 on the selected row's record (nullptr: no selected row).
    void OnResolveCommand(const ConnectionRecord* record);

    // The same for IPv6 addresses, with tables of their own and the cache's IPv6 table.
    LookupHandle StartLookup(const Ipv6Address& address, bool announce);
    void RequestAutoLookup(const Ipv6Address& address);
    void OnLookupDone(LookupHandle handle, int error, const std::string& name,
                      const Ipv6Address& address);

    void EmptyFailedLookups() {
        failed_.Empty();
        failed6_.Empty();
    }

    // Runs after a successful lookup when `refreshOnResolve` is on.
    void SetRebuild(std::function<void()> rebuild) { rebuild_ = std::move(rebuild); }

    const PendingLookups& Pending() const { return pending_; }
    const FailedLookups& Failed() const { return failed_; }
    const PendingTable<Ipv6Address>& Pending6() const { return pending6_; }
    const FailedTable<Ipv6Address>& Failed6() const { return failed6_; }

  private:
    template <typename Address>
    LookupHandle Start(const Address& address, bool announce);
    template <typename Address>
    void RequestAuto(const Address& address, PendingTable<Address>& pending,
                     const FailedTable<Address>& failed);
    template <typename Address>
    void Done(LookupHandle handle, int error, const std::string& name, const Address& address,
              PendingTable<Address>& pending, FailedTable<Address>& failed,
              HostTable<Address>& cache);
    // Frees the handle's slot; an unknown handle says so in the status bar and gives the
    // unspecified address.
    template <typename Address>
    Address PendingLookups_Take(PendingTable<Address>& pending, LookupHandle handle);

    View& view_;
    SettingsRecord& settings_;
    HostCache& cache_;
    AsyncResolver& resolver_;
    std::function<void()> rebuild_;
    PendingLookups pending_;
    FailedLookups failed_;
    PendingTable<Ipv6Address> pending6_;
    FailedTable<Ipv6Address> failed6_;
};

}  // namespace tarvex
