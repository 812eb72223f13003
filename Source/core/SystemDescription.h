#pragma once
// One line naming the operating system, from a version record.

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex {

struct VersionRecord {
    bool queryFailed = false;  // neither the extended nor the basic record could be had
    bool extended = false;     // the record carries the product type
    uint32_t platformId = 0;   // 1: the 95 family, 2: the NT family
    uint32_t major = 0;
    uint32_t minor = 0;
    std::string servicePack;   // at most 127 characters
    uint32_t productType = 0;  // extended record: 1 workstation, 2 domain controller, 3 server
    // Basic record only: the stored "ProductType" value, nullopt when it could not be read.
    std::optional<std::string> registryProductType;
};

// nullopt when the version query failed.
std::optional<std::string> GetSystemDescription(const VersionRecord& version);

}  // namespace tarvex
