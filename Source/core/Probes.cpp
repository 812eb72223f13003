// Ping (command 1207) and web-server query (command 40004).

#include "core/Probes.h"

#include <array>

#include "core/ConnectionMonitor.h"
#include "core/HostCache.h"
#include "core/ServerBanner.h"
#include "core/Status.h"
#include "core/View.h"

namespace tarvex {

namespace {

// Ascending, so HopCount takes the smallest value that is not below the reply's time to live.
constexpr std::array<uint32_t, 3> kInitialTtls = {64, 128, 255};

// The remote address of the selected row's record.
std::optional<uint32_t> SelectedRemoteAddress(const ConnectionMonitor& monitor) {
    // When GetRowRecord gives no record, the command has no address and stops.
    const ConnectionRecord* record = monitor.GetRowRecord(monitor.GetSelectedIndex());
    if (!record) return std::nullopt;
    return record->remoteAddr;
}

}  // namespace

// Example: a reply TTL of 57 stops at 64 and gives 64 - 57 + 1 = 8 hops; 64 itself gives 1; 200
// skips 64 and 128 and gives 255 - 200 + 1 = 56. Only a value above 255 reaches the final return.
uint32_t HopCount(uint32_t replyTtl) {
    for (uint32_t initial : kInitialTtls) {
        if (replyTtl <= initial) return initial - replyTtl + 1;
    }
    return 1;
}

// Gives the address the caller is to ping, after showing the busy message; nullopt means nothing
// is to be sent.
std::optional<uint32_t> ConnectionMonitor::OnPingCommand() {
    if (RefusedForIpv6(GetSelectedIndex())) return std::nullopt;
    const auto address = SelectedRemoteAddress(*this);
    if (!address) return std::nullopt;
    // Formatted first, then shown as a ready text.
    const std::string text = "Пинг :: Пинг хоста   " + AddressText(*address);
    // Field 1 carries the busy icon until ShowPingResult writes the outcome into the same field.
    ShowStatus(view_, 1, StatusIconBusy, "%s", text.c_str());
    return address;
}

void ShowPingResult(View& view, uint32_t address, const PingMeasurement& measurement) {
    const std::string dotted = AddressText(address);
    if (!measurement.ok) {
        ShowStatus(view, 1, StatusIconError, "Ping :: %s :: Operation failed or timed out",
                   dotted.c_str());
        return;
    }
    const uint32_t hops = HopCount(measurement.replyTtl);
    // hops is at least 1, so the plural 's' is added only from two hops on.
    ShowStatus(view, 1, StatusIconResult, "Ping :: %s :: Response time %u ms (%u hop%s)",
               dotted.c_str(), measurement.rttMs, hops, hops > 1 ? "s" : "");
}

std::optional<uint32_t> ConnectionMonitor::OnWebQueryCommand() {
    if (RefusedForIpv6(GetSelectedIndex())) return std::nullopt;
    const auto address = SelectedRemoteAddress(*this);
    if (!address) return std::nullopt;
    ShowStatus(view_, 1, StatusIconBusy, "WebЗап-с :: Сомнительный    :: %s",
               AddressText(*address).c_str());
    return address;
}

// Returns 1 also when the reply holds no banner: the host answered, but nothing was recognised.
int ApplyWebServerReply(View& view, HostCache& cache, uint32_t address,
                        const WebServerReply& reply) {
    const std::string dotted = AddressText(address);
    if (!reply.reachable) {
        ShowStatus(view, 1, StatusIconError, "WebЗап-с :: Неудачный запрос  webserver @ %s?",
                   dotted.c_str());
        return 0;
    }
    const auto banner = ParseServerBanner(reply.reply);
    // No banner: the start message stays.
    if (!banner) return 1;
    cache.SetWebServer(address, *banner);
    ShowStatus(view, 1, StatusIconResult, "WebQuery :: %s :: %s", dotted.c_str(), banner->c_str());
    return 1;
}

}  // namespace tarvex
