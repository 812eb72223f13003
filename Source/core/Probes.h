#pragma once
// The ping and the web-server query as the program decides them: what each reply means, the
// status messages and the banner's way into the host cache. The blocking work itself runs on
// worker threads (platform/Probes.h).

#include <cstdint>

#include "platform/Probes.h"

namespace tarvex {

class HostCache;
class View;

// Hops to the host that sent a reply with this time to live: the distance from the nearest
// usual initial value at or above it (64, 128, 255), the host itself counting as one hop.
uint32_t HopCount(uint32_t replyTtl);

// "Ping :: ..." with the round trip and hops, or the failure.
void ShowPingResult(View& view, uint32_t address, const PingMeasurement& measurement);

// The web query's reply: the failure message when the host was not reachable (0), else 1;
// a banner found is stored in the host's cache entry (when it has one) and shown.
int ApplyWebServerReply(View& view, HostCache& cache, uint32_t address,
                        const WebServerReply& reply);

}  // namespace tarvex
