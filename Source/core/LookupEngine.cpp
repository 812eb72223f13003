#include "core/LookupEngine.h"

#include "core/ExtendedRows.h"
#include "core/HostCache.h"
#include "core/Status.h"
#include "core/View.h"
#include "platform/Platform.h"

namespace tarvex {

namespace {

// Neither the unspecified address nor all bits set is ever looked up.
bool LookedUp(uint32_t address) { return address != 0 && address != 0xFFFFFFFFu; }
bool LookedUp(const Ipv6Address& address) {
    Ipv6Address ones;
    ones.fill(0xFF);
    return address != Ipv6Address{} && address != ones;
}

std::string TextOf(uint32_t address) { return AddressText(address); }
std::string TextOf(const Ipv6Address& address) { return Ipv6Text(address); }

LookupHandle StartAsync(AsyncResolver& resolver, uint32_t address, bool announce) {
    return resolver.StartAsync(address, announce);
}
LookupHandle StartAsync(AsyncResolver& resolver, const Ipv6Address& address, bool announce) {
    return resolver.StartAsync6(address, announce);
}

struct ErrorRow {
    int code;
    const char* text;
};

constexpr ErrorRow kErrorTexts[] = {
    {lookup_error::kHostNotFound, "Host not found"},
    {lookup_error::kTryAgain, "Non-Authoritative Host or SERVERFAIL"},
    {lookup_error::kNoRecovery, "FORMERR / REFUSED / NOTIMP"},
    {lookup_error::kNoData, "Valid name, no data record"},
    {lookup_error::kFault, "Non valid address space"},
    {lookup_error::kNetworkDown, "Network down"},
    {lookup_error::kNoBuffers, "Insufficent buffer space"},
};

}  // namespace

const char* LookupErrorText(int error) {
    for (const ErrorRow& row : kErrorTexts) {
        if (row.code == error) return row.text;
    }
    return "Unknown error identifer";
}

LookupEngine::LookupEngine(View& view, SettingsRecord& settings, HostCache& cache,
                           AsyncResolver& resolver)
    : view_(view), settings_(settings), cache_(cache), resolver_(resolver) {
    PendingLookups_Create();
}

void LookupEngine::PendingLookups_Create() {
    pending_.Create(settings_.maxLookups);
    pending6_.Create(settings_.maxLookups);
}

template <typename Address>
LookupHandle LookupEngine::Start(const Address& address, bool announce) {
    if (!LookedUp(address)) return 0;
    const LookupHandle handle = StartAsync(resolver_, address, announce);
    if (handle == 0) {
        if (announce) ShowStatus(view_, 1, StatusIconError, "%s", lookup_text::kAsyncFailure);
        return 0;
    }
    if (announce) {
        ShowStatus(view_, 1, StatusIconBusy, lookup_text::kLookingUp, TextOf(address).c_str());
    }
    return handle;
}

LookupHandle LookupEngine::StartLookup(uint32_t address, bool announce) {
    return Start(address, announce);
}

LookupHandle LookupEngine::StartLookup(const Ipv6Address& address, bool announce) {
    return Start(address, announce);
}

template <typename Address>
void LookupEngine::RequestAuto(const Address& address, PendingTable<Address>& pending,
                               const FailedTable<Address>& failed) {
    if (settings_.autoResolve == 0) return;
    if (address == Address{}) return;
    if (failed.Contains(address)) return;
    if (pending.Contains(address)) return;
    // A full table does not stop the lookup; it is only not recorded.
    if (const LookupHandle handle = Start(address, false)) pending.Add(handle, address);
}

void LookupEngine::RequestAutoLookup(uint32_t address) { RequestAuto(address, pending_, failed_); }

void LookupEngine::RequestAutoLookup(const Ipv6Address& address) {
    RequestAuto(address, pending6_, failed6_);
}

template <typename Address>
Address LookupEngine::PendingLookups_Take(PendingTable<Address>& pending, LookupHandle handle) {
    const Address address = pending.Take(handle);
    if (address == Address{}) {
        ShowStatus(view_, 1, StatusIconError, "%s", lookup_text::kUnknownHandle);
    }
    return address;
}

template <typename Address>
void LookupEngine::Done(LookupHandle handle, int error, const std::string& name,
                        const Address& address, PendingTable<Address>& pending,
                        FailedTable<Address>& failed, HostTable<Address>& cache) {
    const bool autoResolve = settings_.autoResolve != 0;
    if (error != 0) {
        const char* text = LookupErrorText(error);
        if (autoResolve) {
            const Address recorded = PendingLookups_Take(pending, handle);
            if (recorded != Address{}) {
                failed.Add(recorded);
                return;
            }
        }
        ShowStatus(view_, 1, StatusIconError, lookup_text::kFailure, text);
        return;
    }

    bool announce = true;
    if (autoResolve) {
        // A recorded background lookup is quiet; an unrecorded one speaks while a slot is free.
        announce =
            PendingLookups_Take(pending, handle) == Address{} && pending.InUse() < pending.Slots();
    }
    if (announce) {
        ShowStatus(view_, 1, StatusIconResult, lookup_text::kResult, TextOf(address).c_str(),
                   name.c_str());
    }
    cache.Add(address, name);
    if (settings_.refreshOnResolve != 0 && rebuild_) rebuild_();
}

void LookupEngine::OnLookupDone(LookupHandle handle, int error, const std::string& name,
                                uint32_t address) {
    Done(handle, error, name, address, pending_, failed_,
         static_cast<HostTable<uint32_t>&>(cache_));
}

void LookupEngine::OnLookupDone(LookupHandle handle, int error, const std::string& name,
                                const Ipv6Address& address) {
    Done(handle, error, name, address, pending6_, failed6_, cache_.Ipv6());
}

void LookupEngine::OnResolveCommand(const ConnectionRecord* record) {
    if (!record) return;
    StartLookup(record->remoteAddr, true);
}

}  // namespace tarvex
