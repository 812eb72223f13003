#include "core/LookupEngine.h"

#include "core/HostCache.h"
#include "core/Status.h"
#include "core/View.h"
#include "platform/Platform.h"

namespace tarvex {

namespace {

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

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

void LookupEngine::PendingLookups_Create() { pending_.Create(settings_.maxLookups); }

LookupHandle LookupEngine::StartLookup(uint32_t address, bool announce) {
    if (address == 0 || address == kAllOnes) return 0;
    const LookupHandle handle = resolver_.StartAsync(address, announce);
    if (handle == 0) {
        if (announce) ShowStatus(view_, 1, StatusIconError, "%s", lookup_text::kAsyncFailure);
        return 0;
    }
    if (announce) {
        ShowStatus(view_, 1, StatusIconBusy, lookup_text::kLookingUp, AddressText(address).c_str());
    }
    return handle;
}

void LookupEngine::RequestAutoLookup(uint32_t address) {
    if (settings_.autoResolve == 0) return;
    if (address == 0) return;
    if (failed_.Contains(address)) return;
    if (pending_.Contains(address)) return;
    // A full table does not stop the lookup; it is only not recorded.
    if (const LookupHandle handle = StartLookup(address, false)) pending_.Add(handle, address);
}

uint32_t LookupEngine::PendingLookups_Take(LookupHandle handle) {
    const uint32_t address = pending_.Take(handle);
    if (address == 0) ShowStatus(view_, 1, StatusIconError, "%s", lookup_text::kUnknownHandle);
    return address;
}

void LookupEngine::OnLookupDone(LookupHandle handle, int error, const std::string& name,
                                uint32_t address) {
    const bool autoResolve = settings_.autoResolve != 0;
    if (error != 0) {
        const char* text = LookupErrorText(error);
        if (autoResolve) {
            if (const uint32_t recorded = PendingLookups_Take(handle)) {
                failed_.Add(recorded);
                return;
            }
        }
        ShowStatus(view_, 1, StatusIconError, lookup_text::kFailure, text);
        return;
    }

    bool announce = true;
    if (autoResolve) {
        // A recorded background lookup is quiet; an unrecorded one speaks while a slot is free.
        announce = PendingLookups_Take(handle) == 0 && pending_.InUse() < pending_.Slots();
    }
    if (announce) {
        ShowStatus(view_, 1, StatusIconResult, lookup_text::kResult, AddressText(address).c_str(),
                   name.c_str());
    }
    cache_.Add(address, name);
    if (settings_.refreshOnResolve != 0 && rebuild_) rebuild_();
}

void LookupEngine::OnResolveCommand(const ConnectionRecord* record) {
    if (!record) return;
    StartLookup(record->remoteAddr, true);
}

}  // namespace tarvex
