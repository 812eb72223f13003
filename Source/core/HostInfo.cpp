/*
 * Builds the host information dialog's texts from the host cache and fixed tables, with no network
 * lookup. DescribeHost first asks the cache for the typed name, falling back to parsing dotted
 * text. It then derives the class and region from the address's low byte and the domain meaning
 * from the cached name's last label.
 */
#include "core/HostInfo.h"

#include "core/ConnectionRows.h"
#include "core/CountryTable.h"
#include "core/FilterRules.h"
#include "core/HostCache.h"

namespace tarvex {

namespace {

struct RegionRow {
    int last;  // the row holds first octets up to this one
    const char* text;
};

// Rows are searched in ascending order of `last`, so a row covers every octet above the previous
// row's bound. For example, 196 passes 191, 192 and 195 and stops at 197, giving "Reserved".
constexpr RegionRow kRegions[] = {
    {191, "-"},           {192, "Multiregional"}, {195, "Europe"},
    {197, "Reserved"},    {199, "North America"}, {201, "Central/South America"},
    {203, "Pacific Rim"}, {209, "North America"}, {211, "Pacific Rim"},
    {213, "Europe"},      {215, "US-DOD"},        {216, "North America"},
    {217, "Europe"},      {218, "Pacific Rim"},   {223, "Reserved"},
    {239, "Multicast"},   {255, "Reserved"},
};

struct DomainRow {
    const char* domain;
    const char* meaning;
};

constexpr DomainRow kGenericDomains[] = {
    {".com", "Commercial"},   {".edu", "Educational"}, {".gov", "Government"},
    {".mil", "Military"},     {".net", "Network"},     {".int", "International"},
    {".org", "Organisation"},
};

// The first octet is the first byte of an address in network byte order.
int FirstOctet(uint32_t address) { return static_cast<int>(address & 0xFFu); }

}  // namespace

const char* RegionText(int firstOctet) {
    if (firstOctet < 0 || firstOctet > 255) return "-";
    for (const RegionRow& row : kRegions) {
        if (firstOctet <= row.last) return row.text;
    }
    return "-";
}

// A country match from CountryNameOfDomain is applied after the generic rows, so it wins over
// them.
std::string DomainText(std::string_view domain) {
    std::string result = "??";
    for (const DomainRow& row : kGenericDomains) {
        if (domain == row.domain) result = row.meaning;
    }
    if (const char* country = CountryNameOfDomain(domain)) result = country;
    return result;
}

const char* AddressClassText(int firstOctet) {
    if (firstOctet < 0) return nullptr;
    if (firstOctet <= 127) return "Class A";
    if (firstOctet <= 191) return "Class B";
    if (firstOctet <= 223) return "Class C";
    return nullptr;
}

HostInfo DescribeHost(const HostCache& cache, std::string_view hostText) {
    HostInfo info;
    // AddressOf gives 0 for a name no slot holds, so 0 here means the text was not a cached name.
    uint32_t address = cache.AddressOf(hostText);
    const bool cachedName = address != 0;
    if (cachedName) {
        if (const std::string* name = cache.NameOf(address)) info.hostName = *name;
    } else {
        // A dotted address, or text that is none (all ones then).
        address = InetAddr(hostText);
    }
    info.address = AddressText(address);
    // For an all-ones address WebServerOf gives nullopt, so the field becomes empty rather than
    // keeping its default.
    const auto banner = cache.WebServerOf(address);
    info.webServer = banner ? *banner : std::string();

    if (cachedName) {
        // The domain keeps its leading dot, so "mail.example.de" yields ".de". A name without a
        // dot leaves the default "-".
        const auto dot = info.hostName.rfind('.');
        if (dot != std::string::npos) info.domain = DomainText(info.hostName.substr(dot));
    }
    // For unparsable text the address is all ones, so the octet is 255. The class then stays "-"
    // and the region reads "Reserved".
    const int octet = FirstOctet(address);
    if (const char* addressClass = AddressClassText(octet)) info.addressClass = addressClass;
    info.region = RegionText(octet);
    return info;
}

}  // namespace tarvex
