/*
 * Turns a version record into one line naming the operating system. GetSystemDescription gives
 * nullopt when the query failed, sends the 95 family to a name chosen by minor version and service
 * pack, and gives an empty text for any other platform id. For the NT family the line is a name, a
 * product word and "v<major>.<minor> <service pack>"; the product word comes from the extended
 * record's product type, or else from the stored product type compared without regard to case.
 */
#include "core/SystemDescription.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tarvex {
namespace {

constexpr uint32_t kWindows95Family = 1;
constexpr uint32_t kNtFamily = 2;

// Texts of different lengths are never equal, whatever their case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}

// The service-pack text marks the second editions by its second character.
bool SecondCharacterIs(const std::string& text, char c) { return text.size() >= 2 && text[1] == c; }

// Only major version 4 is named; another major or an unknown minor gives an empty text.
std::string Windows95FamilyName(const VersionRecord& v) {
    if (v.major != 4) return {};
    switch (v.minor) {
        case 0:
            return SecondCharacterIs(v.servicePack, 'C') ? "Windows 95 OSR2" : "Windows 95";
        case 10:
            return SecondCharacterIs(v.servicePack, 'A') ? "Windows 98 SE" : "Windows 98";
        case 90:
            return "Windows ME";
        default:
            return {};
    }
}

// Versions above 5.1 get no name, so their line starts with the product word.
std::string NtName(const VersionRecord& v) {
    if (v.major <= 4) return "Windows NT ";
    if (v.major == 5 && v.minor == 0) return "Windows 2000 ";
    if (v.major == 5 && v.minor == 1) return "Whistler ";
    return {};
}

// Product type 2 (domain controller) and any unknown stored value give no product word.
std::string NtProduct(const VersionRecord& v) {
    if (v.extended) {
        if (v.productType == 1) return "Pro ";
        if (v.productType == 3) return "Server ";
        return {};
    }
    if (!v.registryProductType) return {};
    if (EqualsIgnoringCase(*v.registryProductType, "WINNT")) return "Workstation ";
    if (EqualsIgnoringCase(*v.registryProductType, "SERVERNT")) return "Server ";
    return {};
}

std::string NtDescription(const VersionRecord& v) {
    return NtName(v) + NtProduct(v) + "v" + std::to_string(v.major) + "." +
           std::to_string(v.minor) + " " + v.servicePack;
}

}  // namespace

std::optional<std::string> GetSystemDescription(const VersionRecord& version) {
    if (version.queryFailed) return std::nullopt;
    switch (version.platformId) {
        case kWindows95Family:
            return Windows95FamilyName(version);
        case kNtFamily:
            return NtDescription(version);
        default:
            return std::string{};
    }
}

}  // namespace tarvex
