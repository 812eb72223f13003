#pragma once
// Background and announced reverse lookups: which addresses are asked, what a completion
// stores in the host cache and what the status bar says about it.

#include <cstdint>
#include <functional>
#include <string>

#include "core/AsyncResolver.h"
#include "core/ConnectionRows.h"
#include "core/LookupTables.h"
#include "core/SettingsRecord.h"

namespace tarvex {

class HostCache;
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

    void EmptyFailedLookups() { failed_.Empty(); }

    // Runs after a successful lookup when `refreshOnResolve` is on.
    void SetRebuild(std::function<void()> rebuild) { rebuild_ = std::move(rebuild); }

    const PendingLookups& Pending() const { return pending_; }
    const FailedLookups& Failed() const { return failed_; }

  private:
    // Frees the handle's slot; an unknown handle says so in the status bar and gives 0.
    uint32_t PendingLookups_Take(LookupHandle handle);

    View& view_;
    SettingsRecord& settings_;
    HostCache& cache_;
    AsyncResolver& resolver_;
    std::function<void()> rebuild_;
    PendingLookups pending_;
    FailedLookups failed_;
};

}  // namespace tarvex
