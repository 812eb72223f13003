#include "core/FilterRules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>

#include "core/Utf8.h"

namespace tarvex {

namespace {

constexpr uint32_t kHighestPort = 65536;
constexpr std::size_t kHostTextMin = 3;

std::string_view FirstLine(std::string_view text) {
    text = text.substr(0, text.find_first_of("\r\n"));
    return Utf8Prefix(text, kFieldLineMax);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One part of a dotted address: decimal, octal (leading 0) or hex (0x); nullopt when the
// part has no digit of its base or a number follows that cannot be read.
std::optional<uint64_t> AddressPart(std::string_view& text) {
    unsigned base = 10;
    if (!text.empty() && text.front() == '0') {
        base = 8;
        if (text.size() > 1 && (text[1] == 'x' || text[1] == 'X')) {
            base = 16;
            text.remove_prefix(2);
        }
    }
    uint64_t value = 0;
    bool digits = base == 8;  // the leading 0 is a digit itself
    while (!text.empty()) {
        const char c = text.front();
        unsigned digit = 0;
        if (IsDigit(c)) {
            digit = static_cast<unsigned>(c - '0');
            if (digit >= base) return std::nullopt;
        } else if (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
        } else {
            break;
        }
        value = value * base + digit;
        // Past 32 bits the address is refused anyway; stop before the value wraps.
        if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
        digits = true;
        text.remove_prefix(1);
    }
    if (!digits) return std::nullopt;
    return value;
}

// InetAddr, also giving how many dotted parts the address was written with.
uint32_t ParseInetAddr(std::string_view text, std::size_t& count);

uint32_t ToNetworkOrder(uint32_t hostOrder) {
    const std::array<uint8_t, 4> bytes{
        static_cast<uint8_t>(hostOrder >> 24), static_cast<uint8_t>(hostOrder >> 16),
        static_cast<uint8_t>(hostOrder >> 8), static_cast<uint8_t>(hostOrder)};
    return std::bit_cast<uint32_t>(bytes);
}

}  // namespace

std::string PortRangeLine(const PortRange& range) {
    // As printf's %d shows them: a stored value above the int range shows negative.
    const auto low = std::to_string(static_cast<int32_t>(range.low));
    if (range.high == 0) return low;
    return low + " до " + std::to_string(static_cast<int32_t>(range.high));
}

std::string PendingRangeText(std::string_view fieldText) {
    return std::string(Utf8Prefix(FirstLine(fieldText), kPendingRangeMax));
}

uint32_t HostFilterAddressOf(std::string_view fieldText) {
    const std::string_view line = FirstLine(fieldText);
    if (line.size() < kHostTextMin) return kNoHostAddress;
    return InetAddr(line);
}

bool IsWholeAddress(std::string_view fieldText) {
    constexpr std::size_t kWholeParts = 4;
    std::size_t parts = 0;
    return ParseInetAddr(FirstLine(fieldText), parts) != kNoHostAddress && parts == kWholeParts;
}

const char* AddPortRange(SettingsRecord& settings, std::string_view pendingText) {
    if (settings.portRangeCount >= kMaxPortRanges) return filter_text::kTooManyRanges;
    // "low-high"; a second dash right after the first is skipped ("10--20").
    std::string_view lowText = pendingText;
    std::string_view highText;
    if (const auto dash = pendingText.find('-'); dash != std::string_view::npos) {
        lowText = pendingText.substr(0, dash);
        highText = pendingText.substr(dash + 1);
        if (!highText.empty() && highText.front() == '-') highText.remove_prefix(1);
    }
    const auto low = static_cast<uint32_t>(StrToInt(lowText.substr(0, kRangeHalfMax)));
    const auto high = static_cast<uint32_t>(StrToInt(highText.substr(0, kRangeHalfMax)));
    // A negative number is too large as an unsigned one.
    if (low > kHighestPort || high > kHighestPort) return filter_text::kPortsOutOfRange;
    if (high != 0 && high < low) return filter_text::kRangeReversed;
    if (low == 0) return filter_text::kNoPort;
    settings.portRanges[settings.portRangeCount] = PortRange{low, high};
    ++settings.portRangeCount;
    return nullptr;
}

const char* RemovePortRange(SettingsRecord& settings, int selected) {
    const uint32_t count = UsablePortRangeCount(settings);
    if (selected < 0 || static_cast<uint32_t>(selected) >= count) {
        return filter_text::kNothingSelected;
    }
    auto* const first = std::begin(settings.portRanges);
    std::move(first + selected + 1, first + count, first + selected);
    settings.portRanges[count - 1] = PortRange{0, 0};
    settings.portRangeCount = count - 1;
    return nullptr;
}

const char* CloseWarning(const SettingsRecord& settings) {
    if (settings.hostFilterOn == 1 && settings.hostFilterAddress == kNoHostAddress) {
        return filter_text::kHostFilterWithoutAddress;
    }
    return nullptr;
}

int32_t StrToInt(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (const char c : text) {
        if (!IsDigit(c)) break;
        value = std::min(value * 10 + (c - '0'), kLimit);
    }
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min<int64_t>(value, kLimit - 1));
}

uint32_t InetAddr(std::string_view text) {
    std::size_t count = 0;
    return ParseInetAddr(text, count);
}

namespace {

uint32_t ParseInetAddr(std::string_view text, std::size_t& count) {
    std::array<uint64_t, 4> parts{};
    count = 0;
    while (true) {
        if (text.empty() || !(IsDigit(text.front()))) return kNoHostAddress;
        const auto part = AddressPart(text);
        if (!part || count == parts.size()) return kNoHostAddress;
        parts[count++] = *part;
        if (!text.empty() && text.front() == '.') {
            text.remove_prefix(1);
            continue;
        }
        break;
    }
    // What follows the address must be nothing, or whitespace and then anything.
    if (!text.empty() && !IsSpace(text.front())) return kNoHostAddress;

    // The last part fills the bytes the earlier ones leave: a, a.b (b: 24 bits), a.b.c (c: 16
    // bits) and a.b.c.d.
    uint64_t value = parts[count - 1];
    const uint64_t lastMax = count == 1 ? 0xFFFFFFFFu : (0xFFFFFFFFu >> (8 * (count - 1)));
    if (value > lastMax) return kNoHostAddress;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (parts[i] > 0xFF) return kNoHostAddress;
        value |= parts[i] << (24 - 8 * i);
    }
    return ToNetworkOrder(static_cast<uint32_t>(value));
}

}  // namespace

}  // namespace tarvex
