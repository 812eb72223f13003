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
        v4_.failed.Empty();
        v6_.failed.Empty();
    }

    // Runs after a lookup stored a new name when `refreshOnResolve` is on.
    void SetRebuild(std::function<void()> rebuild) { rebuild_ = std::move(rebuild); }

    const PendingLookups& Pending() const { return v4_.pending; }
    const FailedLookups& Failed() const { return v4_.failed; }
    const UnrecordedTable<uint32_t>& Unrecorded() const { return v4_.unrecorded; }
    const PendingTable<Ipv6Address>& Pending6() const { return v6_.pending; }
    const FailedTable<Ipv6Address>& Failed6() const { return v6_.failed; }
    const UnrecordedTable<Ipv6Address>& Unrecorded6() const { return v6_.unrecorded; }

  private:
    // One family's bookkeeping.
    template <typename Address>
    struct Book {
        PendingTable<Address> pending;
        FailedTable<Address> failed;
        UnrecordedTable<Address> unrecorded;
    };

    template <typename Address>
    LookupHandle Start(const Address& address, bool announce);
    template <typename Address>
    LookupHandle StartAnnounced(const Address& address, bool announce, Book<Address>& book);
    template <typename Address>
    void RequestAuto(const Address& address, Book<Address>& book);
    template <typename Address>
    void Done(LookupHandle handle, int error, const std::string& name, const Address& address,
              Book<Address>& book, HostTable<Address>& cache);

    View& view_;
    SettingsRecord& settings_;
    HostCache& cache_;
    AsyncResolver& resolver_;
    std::function<void()> rebuild_;
    Book<uint32_t> v4_;
    Book<Ipv6Address> v6_;
};

}  // namespace tarvex
