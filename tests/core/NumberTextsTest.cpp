// Counters in full and byte counts as short sizes.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/NumberTexts.h"

namespace tarvex::test {
namespace {

TEST(NumberTextTest, WritesTheWholeUnsignedValue) {
    const struct {
        uint64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {2147483647u, "2147483647"},
        {2147483648u, "2147483648"},  // above 2^31: never a minus sign
        {3000000000u, "3000000000"},
        {4294967295u, "4294967295"},
        {4294967296u, "4294967296"},  // above 2^32: never cut to 32 bits
        {18446744073709551615u, "18446744073709551615"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

struct SizeCase {
    uint64_t bytes;
    const char* text;
};

constexpr SizeCase kSizes[] = {
    {0, "0 bytes"},
    {532, "532 bytes"},
    {1023, "1023 bytes"},
    {1024, "1.00 KB"},
    {1340, "1.30 KB"},  // cut, not rounded to 1.31
    {10239, "9.99 KB"},
    {10240, "10.0 KB"},
    {23506, "22.9 KB"},
    {102400, "100 KB"},
    {1023999, "999 KB"},
    {1024000, "0.97 MB"},  // three digits at most: 1000 KB is shown in MB
    {1250000, "1.19 MB"},  // 10 Mbit/s in bytes per second
    {2400016, "2.28 MB"},
    {12500000, "11.9 MB"},  // 100 Mbit/s
    {125000000, "119 MB"},  // 1 Gbit/s
    {2400000000u, "2.23 GB"},
    {4294967295u, "3.99 GB"},
    {4294967296u, "4.00 GB"},  // beyond 32 bits
    {1099511627776u, "1.00 TB"},
    {1125899906842624u, "1.00 PB"},
    {1152921504606846976u, "1.00 EB"},
    {18446744073709551615u, "15.9 EB"},
};

TEST(ByteSizeTextTest, ThreeSignificantDigitsCutWithTheFittingUnit) {
    for (const SizeCase& c : kSizes) EXPECT_EQ(ByteSizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace tarvex::test
