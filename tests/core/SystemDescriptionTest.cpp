/*
 * Checks GetSystemDescription against a table of version records, with one case per family,
 * edition and service-pack form, built by four small helpers that each fill only the fields their
 * path reads. A known but undescribed system still gives a value, the empty string; only a record
 * whose query failed gives no value at all.
 */
#include <gtest/gtest.h>

#include "core/SystemDescription.h"

namespace tarvex {
namespace {

// Platform 1 with major 4: the minor picks 95, 98 or ME, and the service-pack text picks the
// sub-edition, as the cases below show.
VersionRecord Win95(uint32_t minor, std::string servicePack) {
    VersionRecord v;
    v.extended = true;
    v.platformId = 1;
    v.major = 4;
    v.minor = minor;
    v.servicePack = std::move(servicePack);
    return v;
}

// Platform 2 with the numeric product type of the extended record; for 4.0 type 1 reads as Pro,
// for 5.0 type 3 as Server, while type 2 adds no edition.
VersionRecord Extended(uint32_t major, uint32_t minor, uint32_t productType,
                       std::string servicePack) {
    VersionRecord v;
    v.extended = true;
    v.platformId = 2;
    v.major = major;
    v.minor = minor;
    v.productType = productType;
    v.servicePack = std::move(servicePack);
    return v;
}

// Leaves `extended` unset, so the edition comes from the product-type text; nullopt stands for a
// text that could not be read.
VersionRecord Basic(uint32_t major, uint32_t minor, std::optional<std::string> productType,
                    std::string servicePack) {
    VersionRecord v;
    v.platformId = 2;
    v.major = major;
    v.minor = minor;
    v.registryProductType = std::move(productType);
    v.servicePack = std::move(servicePack);
    return v;
}

// Only platform and major are set, for the cases that must come out empty.
VersionRecord OfPlatform(uint32_t platformId, uint32_t major) {
    VersionRecord v;
    v.platformId = platformId;
    v.major = major;
    return v;
}

TEST(GetSystemDescription, DescribesEachKnownSystem) {
    struct Case {
        const char* what;
        VersionRecord version;
        const char* expected;
    };
    // The leading space matters: " C" gives OSR2 but "C" gives plain 95. The NT forms keep the
    // space after the version even with no service pack, as in "Windows NT v4.0 ".
    const Case cases[] = {
        {"95 OSR2", Win95(0, " C"), "Windows 95 OSR2"},
        {"95", Win95(0, ""), "Windows 95"},
        {"95, C first", Win95(0, "C"), "Windows 95"},
        {"98 SE", Win95(10, " A"), "Windows 98 SE"},
        {"98", Win95(10, " B"), "Windows 98"},
        {"ME", Win95(90, ""), "Windows ME"},
        {"95 family, unknown minor", Win95(20, " C"), ""},
        {"95 family, major 3", OfPlatform(1, 3), ""},
        {"NT 4 workstation", Extended(4, 0, 1, "Service Pack 6"),
         "Windows NT Pro v4.0 Service Pack 6"},
        {"NT 4 basic WinNT", Basic(4, 0, "WinNT", "Service Pack 3"),
         "Windows NT Workstation v4.0 Service Pack 3"},
        {"NT 4 basic ServerNT", Basic(4, 0, "ServerNT", "Service Pack 3"),
         "Windows NT Server v4.0 Service Pack 3"},
        {"NT 4 basic LanmanNT", Basic(4, 0, "LanmanNT", ""), "Windows NT v4.0 "},
        {"NT 4 basic unreadable", Basic(4, 0, std::nullopt, "Service Pack 3"),
         "Windows NT v4.0 Service Pack 3"},
        {"NT 3.51", Basic(3, 51, "WINNT", ""), "Windows NT Workstation v3.51 "},
        {"2000 server", Extended(5, 0, 3, "Service Pack 1"),
         "Windows 2000 Server v5.0 Service Pack 1"},
        {"2000 domain controller", Extended(5, 0, 2, "Service Pack 1"),
         "Windows 2000 v5.0 Service Pack 1"},
        {"5.1", Extended(5, 1, 1, ""), "Whistler Pro v5.1 "},
        {"6.0", Extended(6, 0, 1, ""), "Pro v6.0 "},
        {"unknown platform", OfPlatform(3, 4), ""},
        {"platform 0", OfPlatform(0, 4), ""},
    };
    for (const Case& c : cases) {
        std::optional<std::string> text = GetSystemDescription(c.version);
        // Fails here, before the dereference below, when a case unexpectedly gives nothing.
        ASSERT_TRUE(text.has_value()) << c.what;
        EXPECT_EQ(*text, c.expected) << c.what;
    }
}

TEST(GetSystemDescription, GivesNothingWhenTheQueryFailed) {
    VersionRecord v = Extended(5, 0, 1, "");
    v.queryFailed = true;
    EXPECT_FALSE(GetSystemDescription(v).has_value());
}

}  // namespace
}  // namespace tarvex
