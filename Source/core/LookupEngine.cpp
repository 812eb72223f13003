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
    // Background lookups started before are forgotten with the old table; the user's are not.
    v4_.pending.Create(settings_.maxLookups);
    v4_.unrecorded.ForgetBackground();
    v6_.pending.Create(settings_.maxLookups);
    v6_.unrecorded.ForgetBackground();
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

template <typename Address>
LookupHandle LookupEngine::StartAnnounced(const Address& address, bool announce,
                                          Book<Address>& book) {
    const LookupHandle handle = Start(address, announce);
    // The user's lookup is kept where its answer will find it.
    if (handle != 0 && announce) book.unrecorded.Add(handle, address, true);
    return handle;
}

LookupHandle LookupEngine::StartLookup(uint32_t address, bool announce) {
    return StartAnnounced(address, announce, v4_);
}

LookupHandle LookupEngine::StartLookup(const Ipv6Address& address, bool announce) {
    return StartAnnounced(address, announce, v6_);
}

template <typename Address>
void LookupEngine::RequestAuto(const Address& address, Book<Address>& book) {
    if (settings_.autoResolve == 0) return;
    if (address == Address{}) return;
    if (book.failed.Contains(address)) return;
    if (book.pending.Contains(address)) return;
    if (book.unrecorded.Contains(address)) return;
    // A full table does not stop the lookup: it is kept aside instead. With nowhere left to
    // keep it, it waits for a later rebuild.
    const bool slotFree = book.pending.InUse() < book.pending.Slots();
    if (!slotFree && book.unrecorded.Full()) return;
    const LookupHandle handle = Start(address, false);
    if (handle == 0) return;
    if (slotFree) {
        book.pending.Add(handle, address);
    } else {
        book.unrecorded.Add(handle, address, false);
    }
}

void LookupEngine::RequestAutoLookup(uint32_t address) { RequestAuto(address, v4_); }

void LookupEngine::RequestAutoLookup(const Ipv6Address& address) { RequestAuto(address, v6_); }

template <typename Address>
void LookupEngine::Done(LookupHandle handle, int error, const std::string& name,
                        const Address& address, Book<Address>& book, HostTable<Address>& cache) {
    const bool autoResolve = settings_.autoResolve != 0;
    enum class Origin { Background, User, Unknown };
    Origin origin = Origin::Unknown;
    Address asked{};
    if (autoResolve) {
        asked = book.pending.Take(handle);
        if (asked != Address{}) origin = Origin::Background;
    }
    if (origin == Origin::Unknown) {
        if (const auto entry = book.unrecorded.Take(handle)) {
            asked = entry->address;
            origin = entry->announced ? Origin::User : Origin::Background;
        }
    }
    if (!autoResolve) {
        // Without background lookups every answer is the user's to see.
        origin = Origin::User;
    } else if (origin == Origin::Unknown) {
        // A lookup no table knows: one of a table that was replaced meanwhile.
        ShowStatus(view_, 1, StatusIconError, "%s", lookup_text::kUnknownHandle);
    }

    if (error != 0) {
        if (origin == Origin::Background) {
            book.failed.Add(asked);
            return;
        }
        ShowStatus(view_, 1, StatusIconError, lookup_text::kFailure, LookupErrorText(error));
        return;
    }

    // A background answer is quiet; one no table knows speaks while a slot is free.
    const bool announce = origin == Origin::User || (origin == Origin::Unknown &&
                                                     book.pending.InUse() < book.pending.Slots());
    if (announce) {
        ShowStatus(view_, 1, StatusIconResult, lookup_text::kResult, TextOf(address).c_str(),
                   name.c_str());
    }
    if (!cache.Add(address, name)) {
        // The name is cached for another address already, so this one stays unnamed: asking
        // again would only bring the same answer, and nothing changed to rebuild for.
        if (origin == Origin::Background && cache.NameOf(asked) == nullptr) book.failed.Add(asked);
        return;
    }
    if (settings_.refreshOnResolve != 0 && rebuild_) rebuild_();
}

void LookupEngine::OnLookupDone(LookupHandle handle, int error, const std::string& name,
                                uint32_t address) {
    Done(handle, error, name, address, v4_, static_cast<HostTable<uint32_t>&>(cache_));
}

void LookupEngine::OnLookupDone(LookupHandle handle, int error, const std::string& name,
                                const Ipv6Address& address) {
    Done(handle, error, name, address, v6_, cache_.Ipv6());
}

void LookupEngine::OnResolveCommand(const ConnectionRecord* record) {
    if (!record) return;
    StartLookup(record->remoteAddr, true);
}

}  // namespace tarvex
