#pragma once
// What the host information dialog says about a host without asking the network: name and
// address from the cache, address class, region by first octet, meaning of the top-level
// domain and the web server's banner.

#include <string>
#include <string_view>

namespace tarvex {

class HostCache;

namespace host_info_text {
inline constexpr const char* kTitle = "Информация Хоста";
inline constexpr const char* kHostName = "Имя хоста";
inline constexpr const char* kAddress = "IP адрес";
inline constexpr const char* kAddressClass = "Тип адреса";
inline constexpr const char* kRegion = "Местоположение";
inline constexpr const char* kDomain = "Высший домен";
inline constexpr const char* kWebServer = "Webserver";
inline constexpr const char* kOk = "OK";
}  // namespace host_info_text

struct HostInfo {
    std::string hostName = "-";
    std::string address = "-";
    std::string addressClass = "-";
    std::string region;
    std::string domain = "-";
    std::string webServer = "-";
};

// `hostText` is the host part of a row's first column: a cached name or a dotted address.
HostInfo DescribeHost(const HostCache& cache, std::string_view hostText);

// The region of a first octet; "-" outside 0..255.
const char* RegionText(int firstOctet);
// The meaning of a domain text with its leading "." (".com", ".de"); "??" when unknown.
std::string DomainText(std::string_view domain);
// "Class A", "Class B", "Class C", or nullptr for 224 and above.
const char* AddressClassText(int firstOctet);

}  // namespace tarvex
