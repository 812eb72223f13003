// A stored settings value of any size and content, loaded and then used by the row filters.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Filters.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"

namespace {

// It is volatile, so the store of the tally cannot be dropped, nor the filter calls that feed it.
volatile unsigned sink;

// Ports at both ends of the 16-bit range and on each side of 1024.
constexpr uint32_t kPorts[] = {0, 1, 21, 80, 443, 1023, 1024, 8080, 65534, 65535};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tarvex::test::FakePlatform platform;
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    // The stored value is exactly the fuzz input, of any length, including empty.
    platform.storedSettings = std::vector<std::byte>(bytes, bytes + size);

    tarvex::SettingsRecord settings{};
    const auto outcome = tarvex::LoadSettings(platform, settings);
    // Any stored value must either load or be reported as a size mismatch; any other outcome
    // traps.
    if (outcome != tarvex::SettingsLoadOutcome::Loaded &&
        outcome != tarvex::SettingsLoadOutcome::SizeMismatch) {
        __builtin_trap();
    }

    // The loaded host filter address is one of the candidates, so the host tests also reach the
    // case where an address matches the filter.
    const uint32_t addresses[] = {0, tarvex::test::Addr("127.0.0.1"), settings.hostFilterAddress,
                                  0xffffffffu};
    unsigned kept = 0;
    for (const uint32_t local : kPorts) {
        for (const uint32_t remote : kPorts) {
            kept += tarvex::TcpPortTestDrops(settings, local, remote);
        }
        kept += tarvex::UdpPortTestDrops(settings, local);
    }
    for (const uint32_t local : addresses) {
        for (const uint32_t remote : addresses) {
            kept += tarvex::TcpHostTestDrops(settings, local, remote);
        }
        kept += tarvex::UdpHostTestDrops(settings, local);
    }
    // 0 and 13 lie just outside the TCP states 1 to 12, so out-of-range states are tried too.
    for (uint32_t state = 0; state <= 13; ++state) {
        kept += tarvex::TcpDecisionKeeps(settings, state);
    }
    sink = kept;  // used, so nothing is optimised away
    return 0;
}
